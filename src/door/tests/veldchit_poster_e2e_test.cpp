// veldchit with the real vdcimprt: the notices after a purchase and the refund request
// end up in a Hudson, JAM, Squish or Ezycom base or a Fido directory, read back through
// the driver.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>

#include "door/kit/kit.h"
#include "door_fixture.h"
#include "poster/bases/fido_area.h"
#include "poster/bases/hudson_snapshot.h"
#include "poster/bases/jam_area.h"
#include "poster/bases/jam_snapshot.h"
#include "poster/bases/squish_area.h"
#include "poster/bases/squish_snapshot.h"
#include "together.h"
#include "veldchit_fixture.h"

namespace veldc::door {
namespace {

using poster::HudsonMessage;
using testing::AccountNamed;
using testing::Caller;
using testing::kPatience;
using testing::ReadAccounts;
using testing::VeldchitTest;
using veldc::testing::BinPath;
using veldc::testing::Conversation;
using veldc::testing::Exists;
using veldc::testing::ProcessOptions;
using veldc::testing::ReadFile;
using veldc::testing::WriteFile;

constexpr const char* kSysopCommand =
    "vdcimprt VELDCHIT.001 -TPieter_Smit -AH005C:\\MSG\\ -SAccess_Upgraded";
constexpr const char* kCallerCommand =
    "vdcimprt VELDCHIT.001 -TJane_Sample -AH005C:\\MSG\\ -SYour_Access";
// Unlike the two notices, a refund is posted straight from the file named by RefundFilePath, so
// its DOS path stands where they have VELDCHIT.001.
constexpr const char* kRefundCommand =
    "vdcimprt C:\\REFUND.TXT -TPieter_Smit -AH005C:\\MSG\\ -SRefund_Requested";

// The base is area 5 of C:\MSG\; the poster is found on PATH unless a test hides it.
class PostingDoorTest : public VeldchitTest {
 protected:
  // The base SetUp has already written a setup file without the message base fields, so WriteSetup
  // has to run again once they are filled in. The door is a separate process and sees what is on
  // disk, not changes made to the setup member.
  void SetUp() override {
    VeldchitTest::SetUp();
    // An ASSERT that fails in VeldchitTest::SetUp returns from that function alone, so without
    // this check the steps below would run on a half-made directory.
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_TRUE(Exists(BinPath("vdcimprt"))) << "vdcimprt is not built";
    std::filesystem::create_directories(Door("msg"));
    setup.HudsonPath = "C:\\MSG\\";
    setup.MessageAreaNumber = 5;
    setup.RefundFilePath = "C:\\REFUND.TXT";
    WriteSetup();
  }

  // The built poster alone on PATH, or nothing at all: what the machine has installed
  // changes no result.
  ProcessOptions WithPoster() const {
    ProcessOptions options = Options();
    // Options has PATH naming an empty directory; replacing that value rather than adding to it
    // keeps a poster installed elsewhere out of reach.
    options.setEnv["PATH"] = std::filesystem::path(BinPath("vdcimprt")).parent_path().string();
    return options;
  }
  ProcessOptions WithoutPoster() const { return Options(); }

  // Call this before the Conversation is made, so that the running door finds the values in its
  // setup file. The surcharge is in whole dollars and comes off the cheque: a balance of 20 with a
  // surcharge of 5 gives a cheque for 15.
  void AllowRefunds(int32_t surcharge) {
    setup.AllowRefund = 1;
    setup.RefundSurcharge = surcharge;
    WriteSetup();
  }

  // Reads area 5, the number SetUp stores, so a test that changes MessageAreaNumber can't use it
  // to see its messages. A base that was never created counts as no messages, while one that
  // exists but can't be read fails the test. The check is an EXPECT because ASSERT can't be used
  // in a function that returns a value.
  std::vector<HudsonMessage> Messages() const {
    std::vector<HudsonMessage> messages;
    if (Exists(Door("msg/msginfo.bbs"))) {
      EXPECT_TRUE(poster::ReadHudsonBoard("005" + Door("msg/"), &messages));
    }
    return messages;
  }

  // Starts and ends at the main menu, so Quit or another purchase can follow. Options are lettered
  // in the order of ACCESS.DAT, which makes 'A' the fixture's "Level 50 for a year". A failed
  // ASSERT leaves this helper but not the test that called it; the test goes on to its next line
  // with the failure recorded.
  static void Buy(Conversation& c, char option) {
    ASSERT_TRUE(c.WaitFor("Please Select", kPatience)) << c.output();
    c.Send("P");
    ASSERT_TRUE(c.WaitFor("Select > ", kPatience)) << c.output();
    c.Send(std::string(1, option));
    ASSERT_TRUE(c.WaitFor("to continue.", kPatience)) << c.output();
    c.Send("\r");
  }

  // Q, B at the offer, and the cheque details.
  static void AskForACheque(Conversation& c, const std::string& payee) {
    // The offer appears after Q, and it needs refunds to be allowed and a balance above the
    // surcharge. Without them the wait for "Your choice? > " runs out and the helper gives up.
    Quit(c);
    ASSERT_TRUE(c.WaitFor("Your choice? > ", kPatience)) << c.output();
    c.Send("B");
    // The prompts in the order the door asks them. Each is waited for before its answer is typed,
    // so an answer can't land in the wrong field. Request repeats these address lines word for
    // word, so the two must change together.
    const std::pair<const char*, std::string> answers[] = {{"out to? \n\r  > ", payee},
                                                           {"Line #1 > ", "1 Dock Road"},
                                                           {"Line #2 > ", "Flat 2"},
                                                           {"ZIP-Code > ", "Harbourtown 1234"}};
    for (const auto& [prompt, answer] : answers) {
      ASSERT_TRUE(c.WaitFor(prompt, kPatience)) << c.output();
      c.Send(answer + "\r");
    }
  }

  // The request as the door writes it to REFUND.TXT, with the amount given in whole dollars after
  // the surcharge. It has no line end of its own: where several requests share the file, the
  // expected text puts "\r\n" between them.
  static std::string Request(const std::string& name, const std::string& amount) {
    return "User " + name + " request to have his/her remind amount refund\r\n\rCheck to: " + name +
           "\r\n     Add: 1 Dock Road \r\n     Flat 2\r\n     Harbourtown 1234\r\n  Amount: $" +
           amount + ".00";
  }
  // A request as the message holds it: lines end in a return, line feeds are gone.
  static std::string Posted(const std::string& request) {
    // Dropping the line feeds turns "refund\r\n\rCheck to" into "refund\r\rCheck to", and the
    // return added at the end closes the last line, which has no line end in the file.
    std::string text;
    for (char ch : request)
      if (ch != '\n') text += ch;
    return text + "\r";
  }
};

TEST_F(PostingDoorTest, APurchasePostsTheSysopsAndTheCallersMessageFromTemplates) {
  testing::WriteAccounts(Door("VELDCHIT.USR"), {AccountNamed("Jane Sample", 30, 30)});
  // The literal is split after \x06 because a hex escape takes in as many hex digits as follow,
  // and A is one. O and Z are not, so they can follow directly. In the posted text \x06A has
  // become the caller's name and \x06O the new level, while \x06Z, which stands for nothing, is
  // kept as it is.
  WriteFile(Door("SYSOP.MSG"),
            "\x06"
            "A bought level \x06O \x06Z\r\n");
  WriteFile(Door("UPGRADED.MSG"), "Your level is now \x06O\r\n");
  Caller jane;
  jane.subscriptionDate = "12-31-79";
  Call(1, jane);
  Conversation c(Args(1), WithPoster());
  Buy(c, 'A');
  Quit(c);
  // Besides checking the exit status, the wait makes sure the door is done before the message
  // base, the log and the work files are read.
  EXPECT_EQ(c.Wait(kPatience), 0) << c.output() << c.errors();

  auto messages = Messages();
  // A fatal check, since the lines below index both messages. The sysop's notice is posted first
  // and the caller's second.
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0].to, "Pieter Smit");
  EXPECT_EQ(messages[0].subject, "Access Upgraded");
  EXPECT_EQ(messages[0].text, "Jane Sample bought level 50 \x06Z\r");
  EXPECT_EQ(messages[1].to, "Jane Sample");
  EXPECT_EQ(messages[1].subject, "Your Access");
  EXPECT_EQ(messages[1].text, "Your level is now 50\r");
  // Both notices pass through this one file name in turn, as the two logged commands show, and
  // nothing may be left of it after the second.
  EXPECT_FALSE(Exists(Door("VELDCHIT.001")));
  const std::string log = Log();
  EXPECT_NE(log.find(std::string(kSysopCommand) + ": Successful"), std::string::npos) << log;
  EXPECT_NE(log.find(std::string(kCallerCommand) + ": Successful"), std::string::npos) << log;
  EXPECT_EQ(c.output().find("Send Message to"), std::string::npos);  // console only
}

// A BBS that hands the caller over on standard input and output may copy standard
// error to the caller: the sysop's console goes there only when it is a terminal, else
// to VELDC_CONSOLE, else nowhere, and what the sysop must know is in the log.
TEST_F(PostingDoorTest, APurchaseWritesNothingOnAStandardErrorThatIsNoTerminal) {
  // Both passes share one door directory. The account and drop file are written afresh so that the
  // second purchase starts like the first, but the message base is kept, which is why the count is
  // 2 after the first pass and 4 after the second.
  for (bool named : {false, true}) {
    SCOPED_TRACE(named ? "VELDC_CONSOLE" : "no console");
    testing::WriteAccounts(Door("VELDCHIT.USR"), {AccountNamed("Jane Sample", 30, 30)});
    Call(1, Caller{});
    ProcessOptions options = WithPoster();
    const std::string console = Door("console.txt");
    if (named) options.setEnv["VELDC_CONSOLE"] = console;
    Conversation c(Args(1), options);
    Buy(c, 'A');
    Quit(c);
    EXPECT_EQ(c.Wait(kPatience), 0) << c.output() << c.errors();
    EXPECT_EQ(c.errors(), "");
    EXPECT_EQ(Messages().size(), named ? 4u : 2u);
    EXPECT_EQ(c.output().find("Send Message to"), std::string::npos);
    if (named) {
      const std::string shown = ReadFile(console);
      EXPECT_NE(shown.find("Send Message to the sysop"), std::string::npos) << shown;
      EXPECT_NE(shown.find("Send Message to the user"), std::string::npos) << shown;
    }
    const std::string log = Log();
    // The fixture makes no VELDCHIT.CFG, so the door has something to warn about in both passes.
    // The warning must reach the log even when there is no console to show it on.
    EXPECT_NE(log.find("Cannot read the kit's configuration file VELDCHIT.CFG"), std::string::npos)
        << log;
  }
}

TEST_F(PostingDoorTest, WithoutTemplatesTheBuiltInTextsArePosted) {
  testing::WriteAccounts(Door("VELDCHIT.USR"), {AccountNamed("Jane Sample", 30, 30)});
  Caller jane;
  // The option's 12 months are counted from this date, so the notices must give 12-31-80 as the
  // expiry.
  jane.subscriptionDate = "12-31-79";
  Call(1, jane);
  Conversation c(Args(1), WithPoster());
  Buy(c, 'A');
  Quit(c);
  EXPECT_EQ(c.Wait(kPatience), 0) << c.output() << c.errors();

  auto messages = Messages();
  ASSERT_EQ(messages.size(), 2u);
  // Flags are printed lowest bit first: the option's 0x80 for Flags D shows as -------X and its
  // 0x81 for Flags A as X------X. The two built-in texts differ in their opening lines and share
  // this tail.
  const std::string privileges =
      "\r            Flags A :X------X\r            Flags B :--------\r            Flags C "
      ":--------\r            Flags D :-------X\r\r     NetMail Credits: 110\r\r This Access "
      "Expires: 12-31-80\r";
  EXPECT_EQ(messages[0].text,
            "\r User Jane Sample now has following access privilages\r\r      Security Level: "
            "50\r" +
                privileges);
  EXPECT_EQ(messages[1].text,
            "\r Jane Sample: \r\r You now has following access privilages\r\r\r      Security "
            "Level: 50\r" +
                privileges);
  const std::string log = Log();
  const size_t sysopMissing = log.find("SYSOP.MSG not found, use default message");
  const size_t callerMissing = log.find("UPGRADED.MSG not found, use default message");
  ASSERT_NE(sysopMissing, std::string::npos) << log;
  ASSERT_NE(callerMissing, std::string::npos) << log;
  // The two comparisons together prove that the caller's template is looked for after the sysop's
  // notice has been posted. They also prove that the success line exists: if it were missing, find
  // would return npos, the largest size_t, and the second comparison would fail.
  EXPECT_LT(sysopMissing, log.find(std::string(kSysopCommand) + ": Successful"));
  EXPECT_LT(log.find(std::string(kSysopCommand) + ": Successful"), callerMissing);
}

// The log line after a failed run is a command that posts the kept message as it
// stands, pasted into a shell once the base is mended.
TEST_F(PostingDoorTest, TheLoggedCommandPostsAKeptMessage) {
  testing::WriteAccounts(Door("VELDCHIT.USR"), {AccountNamed("Jane Sample", 30, 30)});
  WriteFile(Door("msg/MSGINFO.BBS"), std::string(406, '\0'));  // a base that does not agree
  Call(1, Caller{});
  Conversation c(Args(1), WithPoster());
  Buy(c, 'A');
  Quit(c);
  // A notice that can't be posted doesn't fail the purchase: the door still ends with 0 and leaves
  // the trouble in the log.
  EXPECT_EQ(c.Wait(kPatience), 0) << c.output() << c.errors();
  EXPECT_TRUE(Messages().empty());

  const std::string log = Log();
  std::vector<std::string> commands;
  const std::string mark = "Post it with: ";
  // Collects what follows each mark up to the end of its line. If the log ended without a line
  // end, find_first_of would give npos and substr would take the rest. Searching again from at + 1
  // moves past the mark just found.
  for (size_t at = log.find(mark); at != std::string::npos; at = log.find(mark, at + 1)) {
    const size_t start = at + mark.size();
    commands.push_back(log.substr(start, log.find_first_of("\r\n", start) - start));
  }
  ASSERT_EQ(commands.size(), 2u) << log;
  // The poster's reason is on the line, the command that posts the message on the next.
  EXPECT_NE(log.find(std::string(kSysopCommand) +
                     ": Failed: Unable to open msg base: H005C:\\MSG\\; the message base files "
                     "do not agree"),
            std::string::npos)
      << log;
  EXPECT_NE(commands[0].find(Door("UNPOSTED.001")), std::string::npos) << commands[0];

  // With the broken file gone the directory is empty again, and the poster starts a new base as it
  // does for a first message.
  std::filesystem::remove(Door("msg/MSGINFO.BBS"));
  for (const std::string& command : commands) {
    // Fresh options, not WithPoster: the drive variables and PATH that the door ran with are not
    // handed on, and the working directory is /. The command must therefore carry all it needs, as
    // it would when pasted into the sysop's own shell.
    ProcessOptions options;
    options.workingDirectory = "/";
    veldc::testing::ProcessResult r =
        veldc::testing::RunProcess({"/bin/sh", "-c", command}, "", options);
    EXPECT_EQ(r.exitStatus, 0) << command << "\n" << r.output << r.errors;
  }
  auto messages = Messages();
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0].subject, "Access Upgraded");
  EXPECT_EQ(messages[1].subject, "Your Access");
  // A kept message is erased once its command has posted it, so the same text isn't left behind to
  // be posted again.
  EXPECT_FALSE(Exists(Door("UNPOSTED.001")));
  EXPECT_FALSE(Exists(Door("UNPOSTED.002")));
}

TEST_F(PostingDoorTest, ARefundIsRequestedPostedAndTakenFromTheBalance) {
  // The numbers are the balance and the running total. The refund empties the balance, with 15
  // going on the cheque and 5 to the surcharge, and leaves the total of 35 alone.
  testing::WriteAccounts(Door("VELDCHIT.USR"), {AccountNamed("Jane Sample", 20, 35)});
  AllowRefunds(5);
  Call(1, {});
  Conversation c(Args(1), WithPoster());
  AskForACheque(c, "Jane Sample");
  EXPECT_EQ(c.Wait(kPatience), 0) << c.output() << c.errors();

  EXPECT_NE(c.output().find("You still have $20.00 in your account"), std::string::npos);
  EXPECT_NE(c.output().find("[B] Have us send you a check with the $15.00  ($5 Sur-Charge)"),
            std::string::npos);
  EXPECT_NE(c.output().find("Your Check should arrive shortly at the info you provided"),
            std::string::npos);
  auto messages = Messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].to, "Pieter Smit");
  EXPECT_EQ(messages[0].subject, "Refund Requested");
  EXPECT_EQ(messages[0].text, Posted(Request("Jane Sample", "15")));
  EXPECT_FALSE(Exists(Door("REFUND.TXT")));
  auto accounts = ReadAccounts(Door("VELDCHIT.USR"));
  ASSERT_EQ(accounts.size(), 1u);
  EXPECT_EQ(accounts[0].balance, 0);
  EXPECT_EQ(accounts[0].total, 35);
  const std::string log = Log();
  const size_t posted = log.find(std::string(kRefundCommand) + ": Successful");
  const size_t decided = log.find("User decided to receive remain balance by Check");
  const size_t exited = log.find("Jane Sample Exited the door with $0.00 in account");
  // The order to keep is posting, then the decision, then the exit line. A missing decision line
  // would be npos and fail the second comparison, but a missing exit line would pass it, hence the
  // separate check of exited at the end.
  ASSERT_NE(posted, std::string::npos) << log;
  EXPECT_LT(posted, decided);
  EXPECT_LT(decided, exited);
  EXPECT_NE(exited, std::string::npos) << log;
}

TEST_F(PostingDoorTest, RequestsWaitInTheFileWhileThePosterIsMissing) {
  testing::WriteAccounts(Door("VELDCHIT.USR"),
                         {AccountNamed("Jane Sample", 20, 20), AccountNamed("Bob South", 30, 30)});
  AllowRefunds(5);
  Call(1, {});
  Call(2, {"Bob", "South"});
  // The visits run one after the other, each door having ended before the next starts, so the
  // order of the requests in the file is fixed.
  for (int node : {1, 2}) {
    Conversation c(Args(node), WithoutPoster());
    AskForACheque(c, node == 1 ? "Jane Sample" : "Bob South");
    EXPECT_EQ(c.Wait(kPatience), 0) << c.output() << c.errors();
  }
  // Both drop files are DORINFO1.DEF, so both doors call themselves node 1.
  EXPECT_EQ(testing::Count(Log(), "Unable to located vdcimprt"), 2) << Log();
  const std::string both = Request("Jane Sample", "15") + "\r\n" + Request("Bob South", "25");
  EXPECT_EQ(ReadFile(Door("REFUND.TXT")), both);
  EXPECT_TRUE(Messages().empty());
  // The balances are taken although nothing was posted: the request waiting in REFUND.TXT is the
  // record of what is owed.
  const auto refunded = ReadAccounts(Door("VELDCHIT.USR"));
  ASSERT_EQ(refunded.size(), 2u);
  for (const auto& account : refunded) EXPECT_EQ(account.balance, 0) << account.name;

  // The next request, with the poster back, posts all three in one message.
  testing::WriteAccounts(Door("VELDCHIT.USR"), {AccountNamed("Jane Sample", 10, 40)});
  Conversation c(Args(1), WithPoster());
  AskForACheque(c, "Jane Sample");
  EXPECT_EQ(c.Wait(kPatience), 0) << c.output() << c.errors();
  auto messages = Messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].text, Posted(both + "\r\n" + Request("Jane Sample", "5")));
  EXPECT_FALSE(Exists(Door("REFUND.TXT")));
}

TEST_F(PostingDoorTest, NoOfferWhenTheBalanceOnlyCoversTheSurcharge) {
  // 5 less the surcharge of 5 leaves nothing to pay, so the balance has to be above the surcharge,
  // not equal to it. Quitting leads straight to the farewell and the 5 stays in the account.
  testing::WriteAccounts(Door("VELDCHIT.USR"), {AccountNamed("Jane Sample", 5, 5)});
  AllowRefunds(5);
  Call(1, {});
  Conversation c(Args(1), WithPoster());
  Quit(c);
  EXPECT_EQ(c.Wait(kPatience), 0) << c.output() << c.errors();
  EXPECT_EQ(c.output().find("You still have"), std::string::npos) << c.output();
  EXPECT_NE(c.output().find("Thank you for using VELDCHIT"), std::string::npos);
  EXPECT_EQ(ReadAccounts(Door("VELDCHIT.USR"))[0].balance, 5);
  EXPECT_FALSE(Exists(Door("REFUND.TXT")));
}

// A negative surcharge would ask for a cheque larger than the balance ($110 for $10):
// the door offers no refund and the log says why.
TEST_F(PostingDoorTest, ANegativeSurchargeOffersNoRefund) {
  testing::WriteAccounts(Door("VELDCHIT.USR"), {AccountNamed("Jane Sample", 10, 10)});
  AllowRefunds(-100);
  Call(1, {});
  Conversation c(Args(1), WithPoster());
  Quit(c);
  EXPECT_EQ(c.Wait(kPatience), 0) << c.output() << c.errors();
  EXPECT_EQ(c.output().find("You still have"), std::string::npos) << c.output();
  // The refused refund leaves the money where it was, and no request file is started.
  EXPECT_EQ(ReadAccounts(Door("VELDCHIT.USR"))[0].balance, 10);
  EXPECT_FALSE(Exists(Door("REFUND.TXT")));
  EXPECT_NE(
      Log().find("The refund surcharge in VDCSETUP.CFG is negative ($-100); no refund is offered"),
      std::string::npos)
      << Log();
}

TEST_F(PostingDoorTest, ACarrierLostAtTheMenuSavesTheAccountWithoutARefund) {
  testing::WriteAccounts(Door("VELDCHIT.USR"), {AccountNamed("Jane Sample", 20, 20)});
  AllowRefunds(5);
  Call(1, {});
  Conversation c(Args(1), WithPoster());
  ASSERT_TRUE(c.WaitFor("Please Select", kPatience)) << c.output();
  c.Send("E");
  ASSERT_TRUE(c.WaitFor("CHIT ID #01: ", kPatience)) << c.output();
  // The first return ends the ID and the second answers the next, empty slot, which closes the
  // list. The ID is from ACTIVE10.DAT and adds 10 to the balance of 20.
  c.Send("1000003\r\r");
  ASSERT_TRUE(c.WaitFor("to continue.", kPatience)) << c.output();
  c.Send("\r");
  // Waiting for the menu to return makes sure the redemption is finished before the line drops; a
  // hang-up any earlier would test a different moment.
  ASSERT_TRUE(c.WaitFor("Please Select", kPatience)) << c.output();
  c.CloseInput();  // the caller hangs up at the menu
  EXPECT_EQ(c.Wait(kPatience), kit::kCarrierLostErrorlevel) << c.output() << c.errors();
  EXPECT_EQ(ReadAccounts(Door("VELDCHIT.USR"))[0].balance, 30);
  EXPECT_FALSE(Exists(Door("REFUND.TXT")));
  const std::string log = Log();
  const size_t lost = log.find("Carrier lost, exiting door");
  const size_t exited = log.find("Jane Sample Exited the door with $30.00 in account");
  ASSERT_NE(lost, std::string::npos) << log;
  ASSERT_NE(exited, std::string::npos) << log;
  EXPECT_LT(lost, exited);
  // Refunds are allowed and 30 is well above the surcharge, so a normal exit would have brought
  // the offer. A lost carrier must not count as an answer to it.
  EXPECT_EQ(log.find("User decided"), std::string::npos);
}

TEST_F(PostingDoorTest, AShellCommandInANameIsOnlyAName) {
  const std::string name = "Bob; touch pwned";
  testing::WriteAccounts(Door("VELDCHIT.USR"), {AccountNamed(name, 30, 30)});
  // First and last name are joined with a space, which gives the account name above. A shell
  // handed this name unquoted would end one command at the semicolon and run touch as the next.
  Call(1, {"Bob;", "touch pwned"});
  Conversation c(Args(1), WithPoster());
  Buy(c, 'A');
  Quit(c);
  EXPECT_EQ(c.Wait(kPatience), 0) << c.output() << c.errors();

  auto messages = Messages();
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0].to, "Pieter Smit");
  // The log shows the name as the drop file has it, with underscores for spaces, while the message
  // carries it with its words capitalised.
  EXPECT_EQ(messages[1].to, "Bob; Touch Pwned");
  EXPECT_NE(Log().find("vdcimprt VELDCHIT.001 -TBob;_touch_pwned -AH005C:\\MSG\\ "
                       "-SYour_Access: Successful"),
            std::string::npos)
      << Log();
  // The directories a stray command could have written to: the door's working directory, its own
  // files, the node's drop directory and the directory this test runs in.
  for (const std::string& where : {dir.str(), Door(""), Node(1), std::string(".")})
    EXPECT_FALSE(Exists(where + "/pwned")) << where;
}

TEST_F(PostingDoorTest, AnEzycomAreaIsNamedWithFourDigits) {
  testing::WriteAccounts(Door("VELDCHIT.USR"), {AccountNamed("Jane Sample", 30, 30)});
  setup.MessageBaseType = shared::kBaseEzycom;
  // Area 12 becomes E0012, against H005 for area 5 in a Hudson base. The log is matched up to the
  // colon because this test is about how the area is named, not how the posting ends.
  setup.MessageAreaNumber = 12;
  WriteSetup();
  Call(1, {});
  Conversation c(Args(1), WithPoster());
  Buy(c, 'A');
  Quit(c);
  EXPECT_EQ(c.Wait(kPatience), 0) << c.output() << c.errors();
  const std::string log = Log();
  EXPECT_NE(log.find("vdcimprt VELDCHIT.001 -TPieter_Smit -AE0012C:\\MSG\\ -SAccess_Upgraded: "),
            std::string::npos)
      << log;
}

TEST_F(PostingDoorTest, AJamAreaGetsTheSysopsAndTheCallersMessage) {
  testing::WriteAccounts(Door("VELDCHIT.USR"), {AccountNamed("Jane Sample", 30, 30)});
  WriteFile(Door("SYSOP.MSG"),
            "\x06"
            "A bought level \x06O\r\n");
  WriteFile(Door("UPGRADED.MSG"), "Your level is now \x06O\r\n");
  setup.MessageBaseType = shared::kBaseJam;
  // A JAM base is named by path and base name, without an area number. It is made on disk as
  // msg/veldc but set up as C:\MSG\VELDC, so the test also needs the poster to find the files
  // whatever their case.
  setup.JamBasePath = "C:\\MSG\\VELDC";
  WriteSetup();
  auto base = poster::JamArea::Make();
  base->SetLocation(Door("msg/veldc"));
  ASSERT_EQ(base->Create(0, 0), 0);
  Call(1, {});
  Conversation c(Args(1), WithPoster());
  Buy(c, 'A');
  Quit(c);
  EXPECT_EQ(c.Wait(kPatience), 0) << c.output() << c.errors();

  poster::JamSnapshot jam;
  ASSERT_TRUE(poster::ReadJamBase(Door("msg/veldc"), &jam));
  ASSERT_EQ(jam.messages.size(), 2u) << Log();
  EXPECT_EQ(jam.active, 2u);
  EXPECT_EQ(jam.messages[0].number, 1);
  EXPECT_EQ(jam.messages[0].from, "Sysop");
  EXPECT_EQ(jam.messages[0].to, "Pieter Smit");
  EXPECT_EQ(jam.messages[0].subject, "Access Upgraded");
  EXPECT_EQ(jam.messages[0].text, "Jane Sample bought level 50\r");
  EXPECT_EQ(jam.messages[1].number, 2);
  EXPECT_EQ(jam.messages[1].to, "Jane Sample");
  EXPECT_EQ(jam.messages[1].subject, "Your Access");
  EXPECT_EQ(jam.messages[1].text, "Your level is now 50\r");
  // The mask asks for the three bits together and ignores the rest, so other attributes may be set
  // without failing the test.
  for (const poster::JamMessage& m : jam.messages)
    EXPECT_EQ(m.attribute & 0x00800005u, 0x00800005u);  // local, private, local area
  EXPECT_FALSE(Exists(Door("VELDCHIT.001")));
  const std::string log = Log();
  EXPECT_NE(log.find("vdcimprt VELDCHIT.001 -TPieter_Smit -AJC:\\MSG\\VELDC "
                     "-SAccess_Upgraded: Successful"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("vdcimprt VELDCHIT.001 -TJane_Sample -AJC:\\MSG\\VELDC "
                     "-SYour_Access: Successful"),
            std::string::npos)
      << log;
}

TEST_F(PostingDoorTest, APurchasePostsBothNoticesIntoASquishBase) {
  testing::WriteAccounts(Door("VELDCHIT.USR"), {AccountNamed("Jane Sample", 30, 30)});
  WriteFile(Door("SYSOP.MSG"),
            "\x06"
            "A bought level \x06O\r\n");
  WriteFile(Door("UPGRADED.MSG"), "Your level is now \x06O\r\n");
  {
    // The sysop's tools make the base; the poster only posts into it.
    auto area = poster::SquishArea::Make();
    area->SetLocation(Door("msg/general"));
    ASSERT_EQ(area->Create(0, 0), 0);
  }
  setup.MessageBaseType = shared::kBaseSquish;
  // A Squish base takes its path from JamBasePath too; the letter S after -A is what sets it apart
  // in the command.
  setup.JamBasePath = "C:\\MSG\\GENERAL";
  WriteSetup();
  Call(1, {});
  Conversation c(Args(1), WithPoster());
  Buy(c, 'A');
  Quit(c);
  EXPECT_EQ(c.Wait(kPatience), 0) << c.output() << c.errors();

  const std::string log = Log();
  EXPECT_NE(log.find("vdcimprt VELDCHIT.001 -TPieter_Smit -ASC:\\MSG\\GENERAL "
                     "-SAccess_Upgraded: Successful"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("vdcimprt VELDCHIT.001 -TJane_Sample -ASC:\\MSG\\GENERAL "
                     "-SYour_Access: Successful"),
            std::string::npos)
      << log;
  EXPECT_EQ(poster::CheckSquishBase(Door("msg/general")), "");
  std::vector<poster::SquishMessage> messages;
  ASSERT_TRUE(poster::ReadSquishBase(Door("msg/general"), &messages));
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0].number, 1);
  EXPECT_EQ(messages[0].from, "Sysop");
  EXPECT_EQ(messages[0].to, "Pieter Smit");
  EXPECT_EQ(messages[0].subject, "Access Upgraded");
  EXPECT_EQ(messages[0].text, "Jane Sample bought level 50\r");
  EXPECT_EQ(messages[1].number, 2);
  EXPECT_EQ(messages[1].to, "Jane Sample");
  EXPECT_EQ(messages[1].subject, "Your Access");
  EXPECT_EQ(messages[1].text, "Your level is now 50\r");
  for (const auto& m : messages) {
    EXPECT_TRUE(m.isLocal);
    EXPECT_TRUE(m.isEcho);
  }
  EXPECT_FALSE(Exists(Door("VELDCHIT.001")));
  EXPECT_TRUE(Messages().empty());  // nothing went into the Hudson base
}

TEST_F(PostingDoorTest, AFidoDirectoryGetsBothNoticesAsNumberedFiles) {
  testing::WriteAccounts(Door("VELDCHIT.USR"), {AccountNamed("Jane Sample", 30, 30)});
  WriteFile(Door("SYSOP.MSG"),
            "\x06"
            "A bought level \x06O\r\n");
  WriteFile(Door("UPGRADED.MSG"), "Your level is now \x06O\r\n");
  // No path is set here: a Fido directory uses the HudsonPath from SetUp, and its area carries the
  // letter F and no number.
  setup.MessageBaseType = shared::kBaseFido;
  WriteSetup();
  Call(1, {});
  Conversation c(Args(1), WithPoster());
  Buy(c, 'A');
  Quit(c);
  EXPECT_EQ(c.Wait(kPatience), 0) << c.output() << c.errors();
  const std::string log = Log();
  EXPECT_NE(log.find("vdcimprt VELDCHIT.001 -TPieter_Smit -AFC:\\MSG\\ -SAccess_Upgraded: "
                     "Successful"),
            std::string::npos)
      << log;

  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(Door("msg")))
    names.push_back(e.path().filename());
  // directory_iterator gives no fixed order, so the names are sorted before comparing. Matching
  // the whole list also shows that no other file was left in the directory. Numbering starts at 2
  // in an empty directory, as 1.msg is by Fido convention kept for the high-water mark of echo
  // areas.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"2.msg", "3.msg"}));

  struct Notice {
    int32_t number;
    std::string to, subject, text;
    // The defaulted comparison lets one EXPECT_EQ check the number, addressee, subject and text of
    // both notices at once.
    bool operator==(const Notice&) const = default;
  };
  std::vector<Notice> notices;
  auto area = poster::FidoArea::Make();
  ASSERT_TRUE(area);
  area->SetLocation(Door("msg/"));
  for (area->FindFrom(0); area->Found(); area->FindNext()) {
    // The text is loaded separately from the header and must be read before the character loop
    // below. The error check is fatal so that a failed read doesn't go on into that loop.
    area->ReadText();
    ASSERT_EQ(area->Error(), 0);
    EXPECT_EQ(area->GetFrom(), "Sysop");
    Notice n{area->GetNumber(), area->GetTo(), area->GetSubject(), {}};
    while (!area->AtTextEnd()) n.text += static_cast<char>(area->ReadChar());
    notices.push_back(n);
  }
  EXPECT_EQ(notices, (std::vector<Notice>{
                         {2, "Pieter Smit", "Access Upgraded", "Jane Sample bought level 50\r"},
                         {3, "Jane Sample", "Your Access", "Your level is now 50\r"}}));
  EXPECT_FALSE(Exists(Door("VELDCHIT.001")));
}

// Two nodes buy at the same moment. Each drop file is a DORINFO1.DEF, as many BBSes
// write it in every node's directory, so both doors report node 1 and name the same
// text file; the one holds it until its poster run is over and the other waits, so
// every message still carries its own caller's words.
TEST_F(PostingDoorTest, TwoNodesPostingAtOnceKeepTheirMessagesApart) {
  testing::WriteAccounts(Door("VELDCHIT.USR"),
                         {AccountNamed("Ann North", 30, 30), AccountNamed("Bob South", 30, 30)});
  WriteFile(Door("SYSOP.MSG"),
            "Bought by \x06"
            "A\r\n");
  WriteFile(Door("UPGRADED.MSG"),
            "For \x06"
            "A only\r\n");
  Call(1, {"Ann", "North"});
  Call(2, {"Bob", "South"});
  // The lambda's node counts from 0, the fixture's from 1. A failed ASSERT inside Buy or Quit only
  // leaves that helper, so HasFailure turns it into status 2, which the check for {0, 0} then
  // reports.
  std::vector<int> statuses = testing::RunTogether(dir.str(), 2, [&](int node) {
    Conversation c(Args(node + 1), WithPoster());
    Buy(c, 'A');
    Quit(c);
    return ::testing::Test::HasFailure() ? 2 : c.Wait(kPatience);
  });
  EXPECT_EQ(statuses, (std::vector<int>{0, 0}));
  // Which node posts first is open, so the messages are compared without order. A multiset still
  // counts repeats, and joining addressee and text would show a swap, such as Ann North receiving
  // the words for Bob South.
  std::multiset<std::string> got;
  for (const HudsonMessage& m : Messages()) got.insert(m.to + "|" + m.text);
  EXPECT_EQ(got, (std::multiset<std::string>{
                     "Pieter Smit|Bought by Ann North\r", "Pieter Smit|Bought by Bob South\r",
                     "Ann North|For Ann North only\r", "Bob South|For Bob South only\r"}));
  EXPECT_FALSE(Exists(Door("VELDCHIT.001")));
  EXPECT_FALSE(Exists(Door("VELDCHIT.002")));
}

// Two callers ask for a cheque at the same moment: each request is posted once and
// none is lost, whichever node's poster run erases the file.
TEST_F(PostingDoorTest, TwoRefundRequestsAtOnceAreBothPosted) {
  testing::WriteAccounts(Door("VELDCHIT.USR"),
                         {AccountNamed("Ann North", 20, 20), AccountNamed("Bob South", 30, 30)});
  AllowRefunds(5);
  Call(1, {"Ann", "North"});
  Call(2, {"Bob", "South"});
  std::vector<int> statuses = testing::RunTogether(dir.str(), 2, [&](int node) {
    Conversation c(Args(node + 1), WithPoster());
    AskForACheque(c, node == 0 ? "Ann North" : "Bob South");
    return ::testing::Test::HasFailure() ? 2 : c.Wait(kPatience);
  });
  EXPECT_EQ(statuses, (std::vector<int>{0, 0}));
  // The requests may arrive as one message or two, depending on whose poster run comes first, so
  // the texts are joined before searching. Both cases match: two requests in one file are parted
  // by "\r\n", which is posted as the return that Posted puts at the end of the first.
  std::string posted;
  for (const HudsonMessage& m : Messages()) posted += m.text;
  for (const std::string& request :
       {Posted(Request("Ann North", "15")), Posted(Request("Bob South", "25"))}) {
    size_t at = posted.find(request);
    EXPECT_NE(at, std::string::npos) << posted;
    // Searching on from just after the first match finds a request that was posted twice.
    EXPECT_EQ(posted.find(request, at + 1), std::string::npos) << posted;
  }
  EXPECT_FALSE(Exists(Door("REFUND.TXT")));
  const auto refunded = ReadAccounts(Door("VELDCHIT.USR"));
  ASSERT_EQ(refunded.size(), 2u);
  for (const auto& account : refunded) EXPECT_EQ(account.balance, 0) << account.name;
}

}  // namespace
}  // namespace veldc::door

namespace veldc::door {
namespace {

// The sysop's console copy is written in one charset: the poster's lines come through
// the door's console like the door's own, so ■ is never UTF-8 in one line and a CP437
// byte in the next.
TEST_F(PostingDoorTest, TheConsoleFileHoldsTheDoorsAndThePostersLinesInOneCharset) {
  testing::WriteAccounts(Door("VELDCHIT.USR"), {AccountNamed("Jane Sample", 30, 30)});
  WriteFile(Door("msg/MSGINFO.BBS"), std::string(406, '\0'));  // the poster fails, and says so
  Call(1, Caller{});
  const std::string console = dir / "console.txt";
  ProcessOptions options = WithPoster();
  // The variable holds a host path, not a DOS one, and the file lies beside door/ rather than in
  // it.
  options.setEnv["VELDC_CONSOLE"] = console;
  Conversation c(Args(1), options);
  Buy(c, 'A');
  Quit(c);
  EXPECT_EQ(c.Wait(kPatience), 0) << c.output() << c.errors();
  const std::string text = ReadFile(console);
  // The first line searched for is the door's own and the second comes from the poster. Both must
  // begin with the UTF-8 bytes of ■, and the last check makes sure the poster's line isn't there
  // with the CP437 byte 0xFE instead.
  EXPECT_NE(text.find("\xE2\x96\xA0 Send Message to the sysop"), std::string::npos) << text;
  EXPECT_NE(text.find("\xE2\x96\xA0 Unable to open msg base"), std::string::npos) << text;
  EXPECT_EQ(text.find("\xFE Unable"), std::string::npos) << text;
}

}  // namespace
}  // namespace veldc::door
