/*
 * Runs LeaveDoor against a scripted caller and checks what it leaves on disk, on the screen and in
 * the log. A test usually loads an account, changes the copy in ctx, queues the caller's answers
 * and then calls LeaveDoor, which saves the account, may offer a refund and logs the exit. Answers
 * must be queued before the call, because the fake takes them from a queue and reports a failure
 * when it runs dry. The refund tests follow the money: the balance on disk, the request file and
 * the poster's run have to agree. BuyOption and RefundRequestBytes are also tested directly.
 */
#include "door/leaving.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "door/purchase.h"
#include "door/refund_request.h"
#include "door_fixture.h"

namespace veldc::door {
namespace {

using testing::CallEnded;
using testing::Option;
using veldc::testing::Exists;
using veldc::testing::ReadFile;
using veldc::testing::WriteFile;

class LeavingTest : public testing::DoorFixture {
 protected:
  // Without this a hung-up line would throw CallEnded out of LeaveDoor at its first output, before
  // the checks could run.
  LeavingTest() { io.leaving = true; }

  // Refunds allowed with this surcharge; requests go to REFUND.TXT.
  void AllowRefunds(int32_t surcharge) {
    // Only the value 1 switches refunds on; the case RefundSwitchNotOne shows that 2 does not.
    ctx.setup.AllowRefund = 1;
    ctx.setup.RefundSurcharge = surcharge;
    ctx.setup.RefundFilePath = File("REFUND.TXT");
    ctx.setup.SysopName = "Pieter Smit";
    // This path and the area number come back in the poster's arguments as -AH005C:\RA\MSG\, with
    // the area padded to three digits.
    ctx.setup.HudsonPath = "C:\\RA\\MSG\\";
    ctx.setup.MessageAreaNumber = 5;
  }

  // A program named vdcimprt in the door directory; what it does comes from io.onRun.
  void InstallPoster() {
    // An empty file is enough: the door only has to find the program, and FakeDoorIo records the
    // run without starting it.
    WriteFile(File("vdcimprt"), "");
    std::filesystem::permissions(File("vdcimprt"), std::filesystem::perms::owner_all);
  }

  // The request file's expected bytes for the answers of TypeCheque. The odd spots are part of the
  // format: CR LF CR after the first line, a blank after the street, and no line end after the
  // amount.
  static std::string Request(const std::string& name, const std::string& amount) {
    return "User " + name + " request to have his/her remind amount refund\r\n\rCheck to: " + name +
           "\r\n     Add: 1 Dock Road \r\n     Flat 2\r\n     Harbourtown 1234\r\n  Amount: $" +
           amount + ".00";
  }
  // B chooses the check, and the four lines answer the questions in order. The fake gives one
  // entry to each question, so a missing or extra entry would shift all later answers.
  void TypeCheque() { io.Type({"B", "Jane Sample", "1 Dock Road", "Flat 2", "Harbourtown 1234"}); }
};

TEST_F(LeavingTest, ACallerWhoHasGoneIsOfferedNothingAndTheAccountIsSaved) {
  LoadAccount(5, 5);
  AllowRefunds(5);
  ctx.account.record.balance = 40;
  // Differs from the 5 on disk, so that the check below proves a save. At 40 against a surcharge
  // of 5 an offer would also be due if the caller were still there.
  ctx.account.record.total = 40;
  io.lineGone = true;  // the caller has hung up; the kit answers the offer with A
  LeaveDoor(ctx);
  EXPECT_EQ(AccountOnDisk().balance, 40);
  EXPECT_EQ(AccountOnDisk().total, 40);
  EXPECT_FALSE(Exists(File("REFUND.TXT")));
  EXPECT_EQ(io.log,
            (std::vector<std::string>{"Jane Sample Exited the door with $40.00 in account"}));
}

TEST_F(LeavingTest, WaitsForABusyAccountFile) {
  LoadAccount(5);
  // More patient than the fixture's policy, because the file stays held for about 100 ms. The
  // retries call io.Yield, which does not throw on the gone line because io.leaving is set.
  ctx.opener = FileOpener(RetryPolicy{[this] { io.Yield(); }, 20000, 5});
  ctx.account.record.balance = 15;
  platform::File holder;
  ASSERT_EQ(holder.Open(File("VELDCHIT.USR"), {platform::Access::kRead, platform::Share::kDenyAll}),
            0);
  std::thread otherNode([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    holder.Close();
  });
  io.lineGone = true;
  LeaveDoor(ctx);
  // Has to come before otherNode is destroyed; destroying a thread that is still joinable ends the
  // program.
  otherNode.join();
  EXPECT_EQ(AccountOnDisk().balance, 15);
}

TEST_F(LeavingTest, AFailedSaveIsToldBeforeTheLogLine) {
  LoadAccount(5);
  platform::File holder;
  // Held until the test ends, so the retries run out and the save fails.
  ASSERT_EQ(holder.Open(File("VELDCHIT.USR"), {platform::Access::kRead, platform::Share::kDenyAll}),
            0);
  // Answers the pause that follows the message about the failed save.
  io.Type({"\r"});
  LeaveDoor(ctx);
  ASSERT_EQ(io.log.size(), 2u);
  EXPECT_NE(io.log[0].find("Unable to save the account of Jane Sample"), std::string::npos);
  EXPECT_EQ(io.log[1], "Jane Sample Exited the door with $5.00 in account");
  const size_t farewell = io.screen.find(kFarewell);
  const size_t told = io.screen.find("`bright red`Unable to access the user file.\n\r");
  ASSERT_NE(told, std::string::npos);
  // If the farewell were missing, find would give npos, the largest value, and this would fail
  // too.
  EXPECT_LT(farewell, told);
}

TEST_F(LeavingTest, WithoutAnAccountNoRecordIsTouchedAndNothingIsOffered) {
  // With no surcharge and a balance of 30 an offer would be due, so only the missing account can
  // hold it back.
  AllowRefunds(0);
  ctx.account.record.balance = 30;  // never loaded
  LeaveDoor(ctx);
  EXPECT_FALSE(Exists(File("VELDCHIT.USR")));
  EXPECT_EQ(io.screen.find("You still have"), std::string::npos);
  EXPECT_EQ(io.log,
            (std::vector<std::string>{"Jane Sample Exited the door with $30.00 in account"}));
}

TEST_F(LeavingTest, AnUpgradeIsPaidForEvenWhenTheCallEndsAtItsFirstWord) {
  // Here a gone line must throw, as it does outside the leaving routine.
  io.leaving = false;
  LoadAccount(35);
  shared::AccessOption o = Option("Level 50", 20);
  o.NewSecurity = 50;
  ctx.options = {o};
  io.lineGone = true;
  // The first output throws, so the new level and the price, 35 - 20 = 15, have to be set before
  // BuyOption prints anything. Otherwise a caller who hangs up could get the level unpaid.
  EXPECT_THROW(BuyOption(ctx, 1), CallEnded);
  // The kit then runs the leaving routine, which saves this balance.
  EXPECT_EQ(control.SecurityLevel, 50);
  EXPECT_EQ(ctx.account.record.balance, 15);
}

struct OfferCase {
  const char* name;
  int16_t allowRefund;
  int32_t balance, surcharge;
  const char* offer;  // nullptr: none is made
};

// Each case sets the switch, the balance and the surcharge, and names the offer text expected from
// them.
class RefundOfferTest : public LeavingTest, public ::testing::WithParamInterface<OfferCase> {};

// An offer needs the switch at 1 and a balance above the surcharge: 6 against 5 offers $1.00,
// while 5 against 5 would leave nothing to mail.
TEST_P(RefundOfferTest, IsMadeOnlyForMoreThanTheSurcharge) {
  const OfferCase& c = GetParam();
  LoadAccount(c.balance, 50);
  AllowRefunds(c.surcharge);
  ctx.setup.AllowRefund = c.allowRefund;
  // Queued in every case; where no offer is made it has to be left over.
  io.Type({"A"});
  LeaveDoor(ctx);
  if (c.offer == nullptr) {
    EXPECT_EQ(io.screen.find("You still have"), std::string::npos) << io.screen;
    EXPECT_FALSE(io.input.empty());  // nothing was asked
  } else {
    EXPECT_NE(io.screen.find(c.offer), std::string::npos) << io.screen;
    EXPECT_TRUE(io.input.empty());
  }
  EXPECT_EQ(AccountOnDisk().balance, c.balance);  // A leaves it in the account
  EXPECT_FALSE(Exists(File("REFUND.TXT")));
}

INSTANTIATE_TEST_SUITE_P(
    Offers, RefundOfferTest,
    ::testing::Values(
        OfferCase{"TwentyLessFive", 1, 20, 5,
                  "<CLS>\n\r\n\r`bright white` You still have $20.00 in your account, would you "
                  "like to\n\r\n\r [A] Leave it in your account\n\r [B] Have us send you a check "
                  "with the $15.00  ($5 Sur-Charge)\n\r\n\r    Your choice? > "},
        OfferCase{"OneAboveTheSurcharge", 1, 6, 5, "check with the $1.00  ($5 Sur-Charge)"},
        OfferCase{"BalanceEqualToTheSurcharge", 1, 5, 5, nullptr},
        OfferCase{"RefundsNotAllowed", 0, 20, 5, nullptr},
        OfferCase{"RefundSwitchNotOne", 2, 20, 5, nullptr}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(LeavingTest, ARefundRequestIsRecordedAndPosted) {
  LoadAccount(20, 45);
  AllowRefunds(5);
  InstallPoster();
  std::string posted;
  int32_t balanceDuringRun = -1;
  // Looks at the disk at the moment the poster starts: the request must already be complete, and
  // the account already saved without the money.
  io.onRun = [&](const std::vector<std::string>& argv) {
    posted = ReadFile(argv[1]);
    balanceDuringRun = AccountOnDisk().balance;
    std::filesystem::remove(argv[1]);  // the poster erases what it saved
    return ProgramRun{true, 0};
  };
  TypeCheque();
  LeaveDoor(ctx);

  ASSERT_EQ(io.runs.size(), 1u);
  // The arguments carry underscores in place of blanks, in the sysop's name as in the subject.
  EXPECT_EQ(io.runs[0],
            (std::vector<std::string>{File("vdcimprt"), File("REFUND.TXT"), "-TPieter_Smit",
                                      "-AH005C:\\RA\\MSG\\", "-SRefund_Requested"}));
  // The check is for the balance less the surcharge, 20 - 5 = 15, though the whole 20 leaves the
  // account.
  EXPECT_EQ(posted, Request("Jane Sample", "15"));
  EXPECT_EQ(balanceDuringRun, 0);  // the money left the account before the request exists
  EXPECT_FALSE(Exists(File("REFUND.TXT")));
  EXPECT_EQ(AccountOnDisk().balance, 0);
  // A refund lowers the balance only; the total keeps its 45.
  EXPECT_EQ(AccountOnDisk().total, 45);
  EXPECT_EQ(io.log, (std::vector<std::string>{
                        "vdcimprt " + File("REFUND.TXT") +
                            " -TPieter_Smit -AH005C:\\RA\\MSG\\ -SRefund_Requested: Successful",
                        "User decided to receive remain balance by Check",
                        "Jane Sample Exited the door with $0.00 in account"}));
  EXPECT_EQ(io.local, "\n\r \xFE Send Refund Request Message to the sysop");
  const std::string& s = io.screen;
  const size_t dialogue = s.find(
      "\n\r Let me get the informatoin where I should mail the check to...\n\r\n\r Who should I "
      "make the check out to? \n\r  > Jane Sample\n\r\n\r Where should I mail it to? \n\r  Line "
      "#1 > 1 Dock Road\n\r  Line #2 > Flat 2\n\r  City, State ZIP-Code > Harbourtown 1234\n\r");
  const size_t arrival = s.find("\n\r Your Check should arrive shortly at the info you provided");
  ASSERT_NE(dialogue, std::string::npos) << s;
  ASSERT_NE(arrival, std::string::npos) << s;
  EXPECT_LT(s.find("Your choice? > "), dialogue);
  EXPECT_LT(dialogue, arrival);
  EXPECT_LT(arrival, s.find(kFarewell));
}

struct PostFailureCase {
  const char* name;
  // What the fake returns for the poster: whether it started, and its exit status.
  ProgramRun run;
};

class RefundPostFailureTest : public LeavingTest,
                              public ::testing::WithParamInterface<PostFailureCase> {};

// The poster keeps a file whose message it did not save; the request then waits in it.
TEST_P(RefundPostFailureTest, KeepsTheRequestForTheNextPost) {
  LoadAccount(20, 45);
  AllowRefunds(5);
  InstallPoster();
  // Unlike a successful poster, this one leaves the request file where it is.
  io.onRun = [&](const std::vector<std::string>&) { return GetParam().run; };
  TypeCheque();
  LeaveDoor(ctx);
  EXPECT_EQ(ReadFile(File("REFUND.TXT")), Request("Jane Sample", "15"));
  const std::string failed = "vdcimprt " + File("REFUND.TXT") +
                             " -TPieter_Smit -AH005C:\\RA\\MSG\\ -SRefund_Requested: Failed";
  // Guards the indexes below, which count from the end of the log; with fewer lines they would
  // wrap around.
  ASSERT_GE(io.log.size(), 4u);
  EXPECT_EQ(io.log[io.log.size() - 4], failed);
  // The command is logged so that the sysop can paste it, hence the quoting depends on the shell:
  // cmd gets the program in double quotes, a POSIX shell the argument with backslashes in single
  // quotes.
  EXPECT_EQ(io.log[io.log.size() - 3],
            veldc::testing::kCmdShell
                ? "Post it with: \"" + File("vdcimprt") + "\" " + File("REFUND.TXT") +
                      " -TPieter_Smit -AH005C:\\RA\\MSG\\ -SRefund_Requested"
                : "Post it with: " + File("vdcimprt") + " " + File("REFUND.TXT") +
                      " -TPieter_Smit '-AH005C:\\RA\\MSG\\' -SRefund_Requested");
  EXPECT_EQ(io.log[io.log.size() - 2], "User decided to receive remain balance by Check");
  EXPECT_EQ(AccountOnDisk().balance, 0);  // the request stands, so the money is gone
}

INSTANTIATE_TEST_SUITE_P(Failures, RefundPostFailureTest,
                         ::testing::Values(PostFailureCase{"NotSaved", {true, 2}},
                                           PostFailureCase{"NotStarted", {false, -1}},
                                           // Reported posted, yet the file was not erased.
                                           PostFailureCase{"NotErased", {true, 0}}),
                         [](const auto& param) { return std::string(param.param.name); });

// No poster is installed here, so the first request is still in the file when the second is made.
// A request ends without a line end, so the second has to put CR LF in front of itself.
TEST_F(LeavingTest, TwoRequestsWithoutThePosterCollectInTheFileOnALineEach) {
  LoadAccount(20, 45);
  AllowRefunds(5);
  TypeCheque();
  LeaveDoor(ctx);
  EXPECT_EQ(io.log.front(), "Unable to located vdcimprt");

  control.CallerName = "Bob South";
  // The file now holds Bob's account alone. AccountOnDisk reads the second record, so the last
  // check reads the first one directly.
  testing::WriteAccounts(File("VELDCHIT.USR"), {testing::AccountNamed("Bob South", 30, 30)});
  ASSERT_EQ(FindOrCreateAccount(ctx.opener, File("VELDCHIT.USR"), "Bob South", &ctx.account),
            AccountStatus::kFound);
  io.Type({"B", "Bob South", "1 Dock Road", "Flat 2", "Harbourtown 1234"});
  LeaveDoor(ctx);
  // Bob's check is for 30 - 5 = 25.
  EXPECT_EQ(ReadFile(File("REFUND.TXT")),
            Request("Jane Sample", "15") + "\r\n" + Request("Bob South", "25"));
  EXPECT_EQ(testing::ReadAccounts(File("VELDCHIT.USR"))[0].balance, 0);
}

struct NotRecordedCase {
  const char* name;
  const char* refundFile;  // relative to the door directory; "" for none
  bool accountHeld;        // another node holds the account file
  // Only part of the log line, matched anywhere in it.
  const char* reason;
};

class RefundNotRecordedTest : public LeavingTest,
                              public ::testing::WithParamInterface<NotRecordedCase> {};

// Whether the request file or the account cannot be written, neither may change alone: no request
// without the money taken, and no money taken without a request.
TEST_P(RefundNotRecordedTest, KeepsTheBalanceAndSaysWhy) {
  const NotRecordedCase& c = GetParam();
  LoadAccount(20, 45);
  AllowRefunds(5);
  InstallPoster();
  ctx.setup.RefundFilePath = *c.refundFile ? File(c.refundFile) : "";
  platform::File holder;
  if (c.accountHeld) {
    ASSERT_EQ(
        holder.Open(File("VELDCHIT.USR"), {platform::Access::kRead, platform::Share::kDenyAll}), 0);
  }
  TypeCheque();
  // In the cases where that save succeeds, this entry stays unread.
  io.Type({"\r"});  // the failed save of the leaving routine waits for ENTER
  LeaveDoor(ctx);
  // Releases the account file, so that the checks below can read it and the last store can write
  // it.
  holder.Close();

  EXPECT_TRUE(io.runs.empty());
  EXPECT_EQ(ctx.account.record.balance, 20);
  EXPECT_EQ(AccountOnDisk().balance, 20);
  // The file may exist as long as it is empty; what must not remain is a request for money still
  // in the account.
  EXPECT_FALSE(Exists(File("REFUND.TXT")) && !ReadFile(File("REFUND.TXT")).empty());
  EXPECT_NE(io.screen.find("Sorry, your refund request could not be recorded;\n\r your balance "
                           "stays in your account."),
            std::string::npos);
  EXPECT_LE(testing::WidestLine(io.screen), 79u) << io.screen;
  EXPECT_EQ(io.screen.find("Your Check should arrive"), std::string::npos);
  std::string notRecorded;
  for (const std::string& line : io.log)
    if (line.starts_with("Unable to record the refund request of Jane Sample: "))
      notRecorded = line;
  // If no such line was logged, notRecorded is empty and this fails as well.
  EXPECT_NE(notRecorded.find(c.reason), std::string::npos) << notRecorded;
  EXPECT_EQ(io.log.back(), "Jane Sample Exited the door with $20.00 in account");
  // The balance never left the account, so the ledger has nothing to say, also once
  // the account can be written again.
  ASSERT_TRUE(Stored(StoreAccount(ctx, ctx.opener)));
  EXPECT_FALSE(Exists(File("VELDCHIT.LED")));
}

INSTANTIATE_TEST_SUITE_P(
    Reasons, RefundNotRecordedTest,
    ::testing::Values(NotRecordedCase{"NoFileSetUp", "", false, "no refund request file is set up"},
                      NotRecordedCase{"MissingDirectory", "NODIR/REFUND.TXT", false,
                                      "NODIR/REFUND.TXT cannot be opened (path not found)"},
                      NotRecordedCase{"AccountFileHeld", "REFUND.TXT", true,
                                      "the account could not be saved"}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(LeavingTest, ChequeDetailsLeftEmptyKeepTheBalanceOnLinesThatFitTheScreen) {
  LoadAccount(20, 45);
  AllowRefunds(5);
  // B accepts the refund, but all four answers are empty, so there is nobody to pay and nowhere to
  // mail to.
  io.Type({"B", "", "", "", ""});
  LeaveDoor(ctx);
  EXPECT_NE(io.screen.find("no check can be mailed;\n\r your balance stays in your account."),
            std::string::npos)
      << io.screen;
  EXPECT_LE(testing::WidestLine(io.screen), 79u) << io.screen;
  EXPECT_EQ(AccountOnDisk().balance, 20);
}

TEST_F(LeavingTest, ACallerWhoHangsUpDuringTheQuestionsKeepsTheBalance) {
  LoadAccount(20, 45);
  AllowRefunds(5);
  // The line goes as the first address question appears. From then on InputLine returns empty text
  // without touching the queue, so the two entries below are enough, and the missing address makes
  // the details incomplete.
  io.onPrint = [this](std::string_view text) {
    if (text.find("Line #1") != std::string_view::npos) io.lineGone = true;
  };
  io.Type({"B", "Jane Sample"});
  LeaveDoor(ctx);
  EXPECT_LE(testing::WidestLine(io.screen), 79u) << io.screen;
  EXPECT_FALSE(Exists(File("REFUND.TXT")));
  EXPECT_EQ(AccountOnDisk().balance, 20);
  EXPECT_EQ(io.log, (std::vector<std::string>{
                        "Refund request of Jane Sample not recorded: the check details are "
                        "incomplete",
                        "Jane Sample Exited the door with $20.00 in account"}));
}

struct RequestBytesCase {
  const char* name;
  ChequeDetails cheque;
  // Whole dollars, printed as given: 15 becomes $15.00. The surcharge has to be taken off before
  // the call.
  int64_t amount;
  std::string bytes;
};

class RefundRequestBytesTest : public ::testing::TestWithParam<RequestBytesCase> {};

// Needs no files and no caller. The first line names the account's user, while "Check to" takes
// the typed name, which may differ, as "J. Sample" does in the first case.
TEST_P(RefundRequestBytesTest, AreTheFourPartsWithDosLineEnds) {
  EXPECT_EQ(RefundRequestBytes("Jane Sample", GetParam().cheque, GetParam().amount),
            GetParam().bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Requests, RefundRequestBytesTest,
    ::testing::Values(
        RequestBytesCase{"FullAddress",
                         {"J. Sample", "1 Dock Road", "Flat 2", "Harbourtown 1234"},
                         15,
                         "User Jane Sample request to have his/her remind amount refund\r\n\r"
                         "Check to: J. Sample\r\n"
                         "     Add: 1 Dock Road \r\n     Flat 2\r\n     Harbourtown 1234"
                         "\r\n  Amount: $15.00"},
        // An empty second line keeps its place; the amount has no line end after it.
        RequestBytesCase{"NoSecondLine",
                         {"Bob", "PO Box 7", "", "Harbourtown"},
                         99995,
                         "User Jane Sample request to have his/her remind amount refund\r\n\r"
                         "Check to: Bob\r\n     Add: PO Box 7 \r\n     \r\n     Harbourtown"
                         "\r\n  Amount: $99995.00"}),
    [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace veldc::door
