// veldchit on its own: start-up, redemption, purchase and the ways it ends.

#include <gtest/gtest.h>

#include <csignal>
#include <map>
#include <regex>
#include <thread>

#include "door/kit/kit.h"
#include "door_files.h"
#include "door_fixture.h"
#include "drop_files.h"
#include "platform/file.h"
#include "shared/setup_record.h"
#include "test_support.h"
#include "together.h"
#include "veldchit_fixture.h"

namespace veldc::door {
namespace {

using testing::AccountNamed;
using testing::Caller;
using testing::kPatience;
using testing::Option;
using testing::ReadAccounts;
using testing::StockLines;
using testing::VeldchitTest;
using veldc::testing::BinPath;
using veldc::testing::Conversation;
using veldc::testing::Exists;
using veldc::testing::ProcessOptions;
using veldc::testing::ReadFile;
using veldc::testing::TempDir;
using veldc::testing::WriteFile;

// No account file is written beforehand, so the door has to create both the file and the record,
// and it does so even though the caller only enters and leaves.
TEST_F(VeldchitTest, AFirstVisitOpensAnAccountWithNothingInIt) {
  Call(1, {});
  Conversation c(Args(1), Options());
  Quit(c);
  EXPECT_EQ(c.Wait(kPatience), 0) << c.output() << c.errors();
  auto accounts = ReadAccounts(Door("VELDCHIT.USR"));
  ASSERT_EQ(accounts.size(), 1u);
  EXPECT_EQ(accounts[0].name, "Jane Sample");
  EXPECT_EQ(accounts[0].balance, 0);
  const std::string log = Log();
  EXPECT_NE(log.find("Jane Sample Entered the door with $0.00 in account"), std::string::npos)
      << log;
  EXPECT_NE(log.find("Jane Sample Exited the door with $0.00 in account"), std::string::npos)
      << log;
}

// The third entry repeats the first within one visit, so an ID must count as used at once and not
// only when the door ends.
TEST_F(VeldchitTest, RedeemedIdsAreCreditedOnceAndMarkedUsed) {
  testing::WriteAccounts(Door("VELDCHIT.USR"), {AccountNamed("Jane Sample", 5, 7)});
  Call(1, {});
  Conversation c(Args(1), Options());
  Redeem(c, {"1000002", "2500001", "1000002"});
  Quit(c);
  EXPECT_EQ(c.Wait(kPatience), 0) << c.output() << c.errors();

  // The last column adds up what was redeemed in this visit, 10 and then 35, and leaves out the $5
  // already in the account.
  EXPECT_NE(c.output().find("1000002        ****            YES      $10.00     $ 10.00"),
            std::string::npos);
  EXPECT_NE(c.output().find("2500001        ****            YES      $25.00     $ 35.00"),
            std::string::npos);
  EXPECT_NE(c.output().find("1000002        ****            NO"), std::string::npos) << c.output();
  // A used ID is overwritten in place: " *USED*" has seven characters like the ID itself, so the
  // IDs around it keep their positions.
  EXPECT_EQ(ReadFile(Door("ACTIVE10.DAT")), StockLines({"1000001", " *USED*", "1000003"}));
  EXPECT_EQ(ReadFile(Door("ACTIVE25.DAT")), StockLines({" *USED*", "2500002"}));
  EXPECT_EQ(ReadFile(Door("USED.ID")), "1000002\r\n2500001\r\n");
  auto accounts = ReadAccounts(Door("VELDCHIT.USR"));
  ASSERT_EQ(accounts.size(), 1u);
  // Balance and total both grow by 10 + 25: from 5 to 40 and from 7 to 42. The refused third entry
  // adds nothing.
  EXPECT_EQ(accounts[0].balance, 40);
  EXPECT_EQ(accounts[0].total, 42);
  const std::string log = Log();
  // A dot does not match a line break in this regex, so the three entries must stand on
  // consecutive lines and in the order typed. The refused ID is logged with $0.
  std::regex lines(
      "\\[ Valid ID \\] 1000002 \\$10\\n.*\\[ Valid ID \\] 2500001 \\$25\\n.*\\[InValid ID\\] "
      "1000002 \\$0\\n");
  EXPECT_TRUE(std::regex_search(log, lines)) << log;
}

// The caller's date still lies ahead, so the year bought is added to that date: 12-31-79 becomes
// 12-31-80.
TEST_F(VeldchitTest, APurchaseReachesTheDropFile) {
  testing::WriteAccounts(Door("VELDCHIT.USR"), {AccountNamed("Jane Sample", 30, 30)});
  Caller jane;
  jane.subscriptionDate = "12-31-79";  // later than today in every part: 2079
  Call(1, jane);
  Conversation c(Args(1), Options());
  ASSERT_TRUE(c.WaitFor("Please Select", kPatience)) << c.output();
  c.Send("P");
  ASSERT_TRUE(c.WaitFor("Select > ", kPatience)) << c.output();
  c.Send("A");
  ASSERT_TRUE(c.WaitFor("to continue.", kPatience)) << c.output();
  c.Send("\r");
  Quit(c);
  EXPECT_EQ(c.Wait(kPatience), 0) << c.output() << c.errors();

  Caller after = testing::ReadExitInfo(Node(1) + "/EXITINFO.BBS");
  EXPECT_EQ(after.security, 50);
  // The first place of a flag group is the lowest bit. The option's X------X sets bits 0 and 7,
  // which is 0x81, and -------X sets bit 7, which is 0x80.
  EXPECT_EQ(after.flags, (std::array<uint8_t, 4>{0x81, 0x00, 0x00, 0x80}));
  EXPECT_EQ(after.group, 3);
  EXPECT_EQ(after.netmailCredit, 110);
  EXPECT_EQ(after.subscriptionDate, "12-31-80");
  // The option's $20 has left the account: 30 - 20 = 10.
  EXPECT_EQ(ReadAccounts(Door("VELDCHIT.USR"))[0].balance, 10);
  const std::string log = Log();
  EXPECT_NE(log.find("Updating User's Sub date to 12-31-80"), std::string::npos) << log;
}

// Option B costs more than the $30 in the account. The refusal names the balance, and afterwards
// both the drop file and the account must be as they were.
TEST_F(VeldchitTest, NotEnoughCreditBuysNothing) {
  testing::WriteAccounts(Door("VELDCHIT.USR"), {AccountNamed("Jane Sample", 30, 30)});
  Call(1, {});
  Conversation c(Args(1), Options());
  ASSERT_TRUE(c.WaitFor("Please Select", kPatience)) << c.output();
  c.Send("P");
  ASSERT_TRUE(c.WaitFor("Select > ", kPatience)) << c.output();
  c.Send("B");
  ASSERT_TRUE(c.WaitFor("right now ($30.00)", kPatience)) << c.output();
  ASSERT_TRUE(c.WaitFor("to continue.", kPatience)) << c.output();
  c.Send("\r");
  Quit(c);
  EXPECT_EQ(c.Wait(kPatience), 0) << c.output() << c.errors();
  EXPECT_EQ(testing::ReadExitInfo(Node(1) + "/EXITINFO.BBS").security, 20);
  EXPECT_EQ(ReadAccounts(Door("VELDCHIT.USR"))[0].balance, 30);
}

// There is no Quit here: G alone has to end the door.
TEST_F(VeldchitTest, GHangsUpWithZero) {
  Call(1, {});
  Conversation c(Args(1), Options());
  ASSERT_TRUE(c.WaitFor("Please Select", kPatience)) << c.output();
  EXPECT_NE(c.output().find("Logoff (Hangup)"), std::string::npos);
  c.Send("G");
  EXPECT_EQ(c.Wait(kPatience), 0) << c.output() << c.errors();
  EXPECT_NE(Log().find("Exiting door with errorlevel 0"), std::string::npos) << Log();
}

TEST_F(VeldchitTest, WithDebugOnTheLogTellsOfAWaitForABusyFile) {
  Call(1, {});
  platform::File holder;  // another node holds the account file for a moment
  // The file is opened before the door starts, so the door is sure to meet the lock. It must be
  // created here, since no account has been written yet, and an Open result of 0 means success.
  ASSERT_EQ(
      holder.Open(Door("VELDCHIT.USR"), {platform::Access::kReadWrite, platform::Share::kDenyAll,
                                         platform::Create::kIfMissing}),
      0);
  ProcessOptions options = Options();
  options.setEnv["VELDC_DEBUG"] = "1";
  Conversation c(Args(1), options);
  // Let go once the door says it waits (the door gives up only after 20 seconds).
  for (int i = 0; i < 1500 && Log().find("VELDCHIT.USR in use") == std::string::npos; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // The loop polls for at most 1500 x 10 ms = 15 seconds. Even if the message never appears, the
  // file is released before the door's 20 seconds are over, and the log checks below then report
  // what was missing.
  holder.Close();
  Quit(c);
  EXPECT_EQ(c.Wait(kPatience), 0) << c.output() << c.errors();
  const std::string log = Log();
  EXPECT_NE(log.find("VELDCHIT.USR in use by another program, waiting"), std::string::npos) << log;
  EXPECT_NE(log.find("VELDCHIT.USR opened after "), std::string::npos) << log;
  EXPECT_NE(log.find("Jane Sample Entered the door with $0.00 in account"), std::string::npos);
}

TEST_F(VeldchitTest, ALostCarrierStillSavesTheAccount) {
  Call(1, {});
  Conversation c(Args(1), Options());
  ASSERT_TRUE(c.WaitFor("Please Select", kPatience)) << c.output();
  c.Send("E");
  ASSERT_TRUE(c.WaitFor("CHIT ID #01: ", kPatience)) << c.output();
  // The first ENTER completes the ID, and the second is an empty entry that ends the list.
  c.Send("2500002\r\r");
  ASSERT_TRUE(c.WaitFor("to continue.", kPatience)) << c.output();
  // The input is closed at a prompt, after the ID was credited but before a normal exit, so the
  // balance below shows that the door also saves on this way out.
  c.CloseInput();  // the caller hangs up
  EXPECT_EQ(c.Wait(kPatience), kit::kCarrierLostErrorlevel) << c.output() << c.errors();
  EXPECT_EQ(ReadAccounts(Door("VELDCHIT.USR"))[0].balance, 25);
  const std::string log = Log();
  EXPECT_NE(log.find("Carrier lost, exiting door"), std::string::npos) << log;
  EXPECT_NE(log.find("Jane Sample Exited the door with $25.00 in account"), std::string::npos)
      << log;
}

// The same screens are run without and with ANSI. In neither case may a backquote reach the
// caller, since it would be the remains of a colour word that was not replaced.
TEST_F(VeldchitTest, ColourWordsBecomeColoursOrNothing) {
  for (bool ansi : {false, true}) {
    Caller jane;
    jane.ansi = ansi;
    Call(1, jane);
    Conversation c(Args(1), Options());
    ASSERT_TRUE(c.WaitFor("Please Select", kPatience)) << c.output();
    c.Send("E");
    ASSERT_TRUE(c.WaitFor("CHIT ID #01: ", kPatience)) << c.output();
    c.Send("\r");
    Quit(c);
    EXPECT_EQ(c.Wait(kPatience), 0);
    const std::string& out = c.output();
    EXPECT_EQ(out.find('`'), std::string::npos) << out;
    if (ansi) {
      EXPECT_NE(out.find("\x1b["), std::string::npos);
      EXPECT_NE(out.find("\xC9\xCD\xCD"), std::string::npos);  // the framed header
    } else {
      // Without ANSI there may be no escape character, and the frame characters must be gone as
      // well, which the plain ASCII check covers.
      EXPECT_EQ(out.find('\x1b'), std::string::npos) << out;
      EXPECT_TRUE(testing::IsPlainAscii(out)) << out;
    }
  }
}

TEST_F(VeldchitTest, TheDemoInstallationTakesItsListedIds) {
  const std::string demo = dir / "demo";
  std::filesystem::create_directories(demo);
  auto made = veldc::testing::RunProcess({BinPath("vdcdemo"), demo}, "");
  ASSERT_EQ(made.exitStatus, 0) << made.errors;
  // The IDs typed below are fixed in this test, so it stops here if the demo no longer lists the
  // first of them.
  ASSERT_NE(made.output.find("1000017"), std::string::npos) << made.output;
  Call(1, {});
  ProcessOptions options = Options();
  // Points the door's drive C at the demo directory, so the account is read back from there at the
  // end and not from Door().
  options.setEnv["VELDC_DRIVE_C"] = demo;
  Conversation c(Args(1), options);
  // The demo's first screen lists the IDs and waits for ENTER.
  ASSERT_TRUE(c.WaitFor("1000017", kPatience)) << c.output();
  ASSERT_TRUE(c.WaitFor("to continue.", kPatience)) << c.output();
  c.Send("\r");
  Redeem(c, {"1000017", "2500019"});
  Quit(c);
  // Refunds are on there: the caller keeps the money in the account.
  ASSERT_TRUE(c.WaitFor("Your choice? > ", kPatience)) << c.output();
  c.Send("A");
  EXPECT_EQ(c.Wait(kPatience), 0) << c.output() << c.errors();
  auto accounts = ReadAccounts(demo + "/VELDCHIT.USR");
  ASSERT_EQ(accounts.size(), 1u);
  // $10 and $25 on a new account; answering A to the refund question leaves the sum in place.
  EXPECT_EQ(accounts[0].balance, 35);
}

struct FailureCase {
  // Becomes part of the test's name, where GoogleTest accepts only letters, digits and
  // underscores.
  const char* name;
  const char* remove;  // the door file that is missing or spoilt
  // The status as the parent process sees it, which is eight bits wide: the -1 in the log arrives
  // as 255.
  int errorlevel;
  const char* logLine;
};

// The usual door fixture with a FailureCase as parameter, so each way of failing is reported as a
// test of its own.
class VeldchitFailureTest : public VeldchitTest,
                            public ::testing::WithParamInterface<FailureCase> {};

TEST_P(VeldchitFailureTest, EndsWithItsErrorlevel) {
  const FailureCase& f = GetParam();
  if (std::string(f.remove) == "VELDCHIT.USR") {
    // A missing account file is no failure, as the door just creates it. To make opening an
    // account fail, the file is filled to kMaxRecords with other names, which leaves no room for
    // the caller.
    std::vector<shared::AccountRecord> full(shared::AccountRecord::kMaxRecords, AccountNamed("X"));
    testing::WriteAccounts(Door("VELDCHIT.USR"), full);
  } else {
    std::filesystem::remove(Door(f.remove));
  }
  Call(1, {});
  Conversation c(Args(1), Options());
  // The door shows its message and waits for ENTER before it ends, even when it could not start.
  ASSERT_TRUE(c.WaitFor("to continue.", kPatience)) << c.output() << c.errors();
  c.Send("\r");
  EXPECT_EQ(c.Wait(kPatience), f.errorlevel) << c.output() << c.errors();
  std::string log = Log();
  // Without the setup file the message goes to VELDF1.LOG and not to the node's usual log.
  if (std::string(f.remove) == "VDCSETUP.CFG") log = ReadFile(Door("VELDF1.LOG"));
  EXPECT_NE(log.find(f.logLine), std::string::npos) << log;
}

INSTANTIATE_TEST_SUITE_P(
    Failures, VeldchitFailureTest,
    ::testing::Values(
        FailureCase{"NoSetup", "VDCSETUP.CFG", 13, "No Configuraton File found, terminate program"},
        FailureCase{"NoOption", "ACCESS.DAT", 255, "Exiting door with errorlevel -1"},
        FailureCase{"NoAccount", "VELDCHIT.USR", 1, "Exiting door with errorlevel 1"}),
    [](const auto& param) { return std::string(param.param.name); });

// Which door wins an ID is left to chance, so the checks look only at what must hold for both
// together: the sum of the balances, one valid entry for each ID and the length of USED.ID.
TEST_F(VeldchitTest, TwoDoorsRedeemingTheSameIdsCreditEachOnce) {
  std::vector<std::string> ids;
  // Gives 25 IDs of each value by turns: i = 0 makes 1000100 and i = 1 makes 2500101. The first
  // digit later decides which stock file an ID goes into.
  for (int i = 0; i < 50; ++i) ids.push_back(std::to_string((i % 2 ? 2500000 : 1000000) + 100 + i));
  std::vector<std::string> tens, twentyFives;
  for (const std::string& id : ids) (id[0] == '1' ? tens : twentyFives).push_back(id);
  WriteFile(Door("ACTIVE10.DAT"), StockLines(tens));
  WriteFile(Door("ACTIVE25.DAT"), StockLines(twentyFives));
  Caller ann{"Ann", "North"}, bob{"Bob", "South"};
  Call(1, ann);
  Call(2, bob);

  // Both doors type the same IDs, ten at a time, at the same moment.
  std::vector<int> statuses = testing::RunTogether(dir.str(), 2, [&](int node) {
    // The children are numbered from 0 and the nodes from 1.
    Conversation c(Args(node + 1), Options());
    for (size_t at = 0; at < ids.size(); at += 10)
      Redeem(c, std::vector<std::string>(ids.begin() + static_cast<long>(at),
                                         ids.begin() + static_cast<long>(at + 10)));
    Quit(c);
    // A failed check inside a child process is not seen by the parent's test run, so it is turned
    // into exit status 2, which the comparison with {0, 0} catches.
    return ::testing::Test::HasFailure() ? 2 : c.Wait(kPatience);
  });
  EXPECT_EQ(statuses, (std::vector<int>{0, 0}));

  int32_t sum = 0;
  for (const auto& a : ReadAccounts(Door("VELDCHIT.USR"))) sum += a.balance;
  // 250 + 625 = 875, however the two callers share the IDs. An ID credited twice would raise the
  // sum, and a lost account update would lower it.
  EXPECT_EQ(sum, 25 * 10 + 25 * 25);
  std::map<std::string, int> valid;
  const std::string logs = ReadFile(Door("VDC001.LOG")) + ReadFile(Door("VDC002.LOG"));
  std::regex line("\\[ Valid ID \\] (\\d{7}) ");
  for (auto it = std::sregex_iterator(logs.begin(), logs.end(), line); it != std::sregex_iterator();
       ++it)
    ++valid[(*it)[1]];
  // Every ID was accepted by one of the doors; the loop below adds that none was accepted twice.
  EXPECT_EQ(valid.size(), ids.size());
  for (const auto& [id, times] : valid) EXPECT_EQ(times, 1) << id;
  // Each entry takes nine bytes, seven digits and CR LF, so 50 IDs make 450. Records that
  // overwrote one another would leave the file shorter.
  EXPECT_EQ(ReadFile(Door("USED.ID")).size(), ids.size() * 9);
}

// Neither caller has an account and the file does not exist, so both doors create their record at
// about the same time. If both took the same place, one caller would be missing.
TEST_F(VeldchitTest, TwoNewCallersAtOnceGetARecordEach) {
  Caller ann{"Ann", "North"}, bob{"Bob", "South"};
  Call(1, ann);
  Call(2, bob);
  // The IDs differ in value, so the balances of 10 and 25 also show that each credit reached its
  // own caller's record.
  const std::string ids[] = {"1000001", "2500001"};
  std::vector<int> statuses = testing::RunTogether(dir.str(), 2, [&](int node) {
    Conversation c(Args(node + 1), Options());
    Redeem(c, {ids[node]});
    Quit(c);
    return ::testing::Test::HasFailure() ? 2 : c.Wait(kPatience);
  });
  EXPECT_EQ(statuses, (std::vector<int>{0, 0}));
  auto accounts = ReadAccounts(Door("VELDCHIT.USR"));
  ASSERT_EQ(accounts.size(), 2u);
  // Compared by name, since either door may have added its record first.
  std::map<std::string, int32_t> balances;
  for (const auto& a : accounts) balances[a.name] = a.balance;
  EXPECT_EQ(balances, (std::map<std::string, int32_t>{{"Ann North", 10}, {"Bob South", 25}}));
}

}  // namespace
}  // namespace veldc::door

namespace veldc::door {
namespace {

// Every file of the door directory and both drop directories but the logs, by name.
std::map<std::string, std::string> FilesBut(const std::vector<std::string>& dirs,
                                            const std::string& except) {
  // Keyed by full path with the contents as value, so comparing two such maps finds new, missing
  // and changed files alike.
  std::map<std::string, std::string> files;
  for (const std::string& d : dirs)
    for (const auto& entry : std::filesystem::recursive_directory_iterator(d))
      if (entry.is_regular_file() && entry.path().extension() != except)
        files[entry.path().string()] = ReadFile(entry.path().string());
  return files;
}

// One caller, two nodes, one directory: the second door is refused while the first
// runs and changes nothing; once the first is killed, the next door runs at once.
using SameCallerTest = testing::VeldchitTest;
TEST_F(SameCallerTest, ASecondDoorOfTheSameCallerIsRefusedAndChangesNothing) {
  testing::WriteAccounts(Door("VELDCHIT.USR"), {testing::AccountNamed("Jane Sample", 35, 35)});
  Call(1, {});
  Call(2, {});
  Conversation first(Args(1), Options());
  ASSERT_TRUE(first.WaitFor("Please Select", kPatience)) << first.output();

  const std::vector<std::string> dirs = {Door(""), Node(1), Node(2)};
  // Taken only once the first door is at its menu, so whatever that door writes while starting is
  // already included and a later difference comes from the second door.
  const auto before = FilesBut(dirs, ".LOG");
  {
    Conversation second(Args(2), Options());
    ASSERT_TRUE(second.WaitFor("You are already in this door on another node", kPatience))
        << second.output();
    second.Send("\r");
    EXPECT_EQ(second.Wait(kPatience), 0) << second.output();
    EXPECT_EQ(second.output().find("Please Select"), std::string::npos) << second.output();
  }
  EXPECT_EQ(FilesBut(dirs, ".LOG"), before);
  const std::string logs = ReadFile(Door("VDC001.LOG")) +
                           (Exists(Door("VDC002.LOG")) ? ReadFile(Door("VDC002.LOG")) : "");
  EXPECT_NE(logs.find("Jane Sample is already in the door on another node; returning to the BBS"),
            std::string::npos)
      << logs;
  // The first door is still running and the refused one never got in, so neither may have logged
  // an exit.
  EXPECT_EQ(logs.find("Exited the door"), std::string::npos) << logs;

  // The first door killed: its lock went with its process.
  kill(first.pid(), SIGKILL);
  // Waits until the killed process is really gone, as its lock lasts as long as the process does.
  // Its exit status is of no interest here.
  first.Wait(kPatience);
  Conversation next(Args(2), Options());
  ASSERT_TRUE(next.WaitFor("Please Select", kPatience)) << next.output();
  EXPECT_EQ(next.output().find("already in this door"), std::string::npos) << next.output();
  next.Send("Q");
  EXPECT_EQ(next.Wait(kPatience), 0) << next.output();
}

}  // namespace
}  // namespace veldc::door
