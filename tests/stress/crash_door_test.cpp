// The door killed at every file write of a call that redeems IDs, in turn: the next
// door to start settles what the kill left, and every ID marked used is credited once
// and listed in USED.ID, or is still available.

#include <gtest/gtest.h>

#include <csignal>
#include <map>
#include <set>

#include "shared/ledger_file.h"
#include "shared/stock_record.h"
#include "stress_support.h"
#include "veldchit_fixture.h"

namespace veldc::door {
namespace {

using stress::FileCall;
using testing::AccountNamed;
using testing::kPatience;
using testing::ReadAccounts;
using veldc::testing::Conversation;
using veldc::testing::ReadFile;
using veldc::testing::WriteFile;

constexpr int32_t kBalanceBefore = 5;
constexpr int32_t kTotalBefore = 7;

// Stock files as the fixture writes them: an ID is spent once its record reads " *USED*".
const std::vector<std::pair<std::string, int>> kStock10 = {
    {"1000001", 10}, {"1000002", 10}, {"1000003", 10}};
const std::vector<std::pair<std::string, int>> kStock25 = {{"2500001", 25}, {"2500002", 25}};

class DoorCrashTest : public testing::VeldchitTest {
 protected:
  void SetUp() override {
    testing::VeldchitTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    VELDC_NEED_TOOL("strace");
    testing::WriteAccounts(Door("VELDCHIT.USR"),
                           {AccountNamed("Jane Sample", kBalanceBefore, kTotalBefore)});
    Call(1, {});
    for (const char* name : {"ACTIVE10.DAT", "ACTIVE25.DAT", "VELDCHIT.USR", "ACCESS.DAT"})
      fixture_[name] = ReadFile(Door(name));
  }

  // Back to the files before the call, for the next kill.
  void Reset() {
    std::filesystem::remove_all(Door(""));
    std::filesystem::create_directories(Door(""));
    WriteSetup();
    for (const auto& [name, bytes] : fixture_) WriteFile(Door(name), bytes);
  }

  // Redeems a $10, a $25, an unknown and another $10 ID, then leaves; false once the
  // door has gone (killed).
  static bool RunCall(Conversation& c) {
    if (!c.WaitFor("Please Select", kPatience)) return false;
    c.Send("E");
    for (const char* id : {"1000002", "2500001", "9999999", "1000003"}) {
      if (!c.WaitFor("CHIT ID #", kPatience)) return false;
      c.Send(std::string(id) + "\r");
    }
    if (!c.WaitFor("CHIT ID #", kPatience)) return false;
    c.Send("\r");
    if (!c.WaitFor("to continue.", kPatience)) return false;
    c.Send("\r");
    if (!c.WaitFor("Please Select", kPatience)) return false;
    c.Send("Q");
    return true;
  }

  // The value of the IDs whose records read " *USED*"; each of them must be in USED.ID.
  int32_t SpentValue() {
    const std::vector<std::string> used = stress::ReadUsedIds(Door("USED.ID"));
    int32_t spent = 0;
    for (const auto& [file, stock] :
         {std::pair{"ACTIVE10.DAT", &kStock10}, std::pair{"ACTIVE25.DAT", &kStock25}}) {
      std::vector<std::string> records;
      EXPECT_TRUE(stress::ReadStock(Door(file), &records));
      EXPECT_EQ(records.size(), stock->size()) << file;
      for (size_t i = 0; i < records.size() && i < stock->size(); ++i) {
        const auto& [id, value] = (*stock)[i];
        if (records[i] == id) continue;
        EXPECT_EQ(records[i], shared::kUsedMark) << file << " record " << i;
        EXPECT_NE(std::find(used.begin(), used.end(), id), used.end())
            << id << " is marked used but not in USED.ID";
        spent += value;
      }
    }
    return spent;
  }

  std::map<std::string, std::string> fixture_;
};

TEST_F(DoorCrashTest, EveryKillLeavesEachIdCreditedOnceOrAvailable) {
  // Where this call writes: a run recorded without a kill.
  const std::string trace = dir / "trace.txt";
  {
    Conversation c(stress::Traced(trace, Args(1)), Options());
    ASSERT_TRUE(RunCall(c)) << c.output();
    ASSERT_EQ(c.Wait(kPatience), 0) << c.errors();
  }
  EXPECT_EQ(SpentValue(), 45);
  const std::vector<FileCall> calls = stress::FileCallsIn(trace, stress::RealPath(Door("")));
  // The journal, USED.ID, both stock files, the account and the log.
  ASSERT_GE(calls.size(), 30u);

  int recovered = 0;
  for (const FileCall& call : calls) {
    SCOPED_TRACE(call.syscall + " #" + std::to_string(call.nth) + " on " + call.path);
    Reset();
    {
      Conversation c(veldc::testing::WithFault({call.syscall, call.nth}, Args(1)), Options());
      RunCall(c);
      c.Wait(kPatience);
      ASSERT_EQ(c.termSignal(), SIGKILL) << "the call did not reach this write";
    }
    const int32_t balanceAfterKill = ReadAccounts(Door("VELDCHIT.USR")).at(0).balance;
    // The next caller's door settles what the killed one left.
    {
      Conversation c(Args(1), Options());
      ASSERT_TRUE(c.WaitFor("Please Select", kPatience)) << c.output();
      c.Send("Q");
      ASSERT_EQ(c.Wait(kPatience), 0) << c.output();
    }
    const int32_t spent = SpentValue();
    const auto accounts = ReadAccounts(Door("VELDCHIT.USR"));
    ASSERT_EQ(accounts.size(), 1u);
    EXPECT_EQ(accounts[0].balance, kBalanceBefore + spent);
    EXPECT_EQ(accounts[0].total, kTotalBefore + spent);
    EXPECT_TRUE(stress::FilesLike(Door(""), "R???????.JNL").empty());
    // The ledger holds one entry for every ID the account was credited with: the
    // next door adds the entry of a kill between the rewrite and the append.
    shared::LedgerContents ledger;
    std::string error;
    ASSERT_TRUE(
        shared::ReadLedger(shared::PlainLedgerOpener(), Door("VELDCHIT.LED"), &ledger, &error))
        << error;
    EXPECT_TRUE(ledger.problems.empty());
    std::set<std::string> inLedger;
    int32_t ledgerSum = 0;
    for (const auto& n : ledger.entries) {
      EXPECT_TRUE(inLedger.insert(n.entry.reference).second) << n.entry.reference << " twice";
      ledgerSum += n.entry.amount;
    }
    EXPECT_EQ(ledgerSum, spent);
    if (accounts[0].balance != balanceAfterKill) {
      ++recovered;
      EXPECT_NE(Log().find("to Jane Sample after an interrupted call"), std::string::npos) << Log();
    }
  }
  // Some kills fell between a mark and the account's rewrite.
  EXPECT_GT(recovered, 0);
}

// A purchase and then a refund request, the door killed at each write, sync, rename,
// cut and removal of a file in turn, then the next door started: money spent always
// has its upgrade in the drop file, and a refund taken always has its request in the
// refund request file, whole; else the report disagrees and names the caller.
TEST_F(DoorCrashTest, APurchaseAndARefundKilledAtAnyPointLoseNothing) {
  constexpr int32_t kBalance = 30;  // the option costs 20, the surcharge is 5
  auto prepare = [&](bool refunds) {
    Reset();
    setup.AllowRefund = refunds ? 1 : 0;
    setup.RefundSurcharge = 5;
    setup.RefundFilePath = "C:\\REFUND.TXT";
    WriteSetup();
    testing::WriteAccounts(Door("VELDCHIT.USR"), {AccountNamed("Jane Sample", kBalance, kBalance)});
    std::string error;
    ASSERT_TRUE(shared::AppendLedgerEntries(
        shared::PlainLedgerOpener(), Door("VELDCHIT.LED"),
        {shared::SysopLedgerEntry(shared::LedgerKind::kAccountAdded, "Jane Sample", 0, kBalance,
                                  kBalance)},
        &error))
        << error;
    Call(1, {});
  };
  auto run = [](Conversation& c) {
    const std::pair<const char*, const char*> steps[] = {
        {"Please Select", "P"},          {"Select > ", "A"},
        {"to continue.", "\r"},          {"Please Select", "Q"},
        {"Your choice? > ", "B"},        {"out to? \n\r  > ", "Jane\r"},
        {"Line #1 > ", "1 Dock Road\r"}, {"Line #2 > ", "\r"},
        {"ZIP-Code > ", "Harbourtown\r"}};
    for (const auto& [prompt, answer] : steps) {
      if (!c.WaitFor(prompt, kPatience)) return false;
      c.Send(answer);
    }
    return true;
  };
  auto report = [&] {
    veldc::testing::ProcessOptions options;
    options.setEnv["VELDC"] = Door("");
    return veldc::testing::RunProcess({veldc::testing::BinPath("vdcutil"), "-report"}, "", options);
  };

  prepare(true);
  const std::string trace = dir / "trace.txt";
  {
    Conversation c(stress::Traced(trace, Args(1)), Options());
    ASSERT_TRUE(run(c)) << c.output();
    ASSERT_EQ(c.Wait(kPatience), 0) << c.errors();
  }
  ASSERT_EQ(report().exitStatus, 0);
  ASSERT_EQ(testing::ReadExitInfo(Node(1) + "/EXITINFO.BBS").security, 50);
  const std::string request = ReadFile(Door("REFUND.TXT"));
  ASSERT_NE(request.find("  Amount: $5.00"), std::string::npos) << request;
  // Every call on the door's files and on the drop file.
  const std::vector<FileCall> calls = stress::FileCallsIn(trace, stress::RealPath(dir.str()));
  ASSERT_GE(calls.size(), 30u);

  int givenBack = 0, refunded = 0, purchased = 0;
  for (const FileCall& call : calls) {
    SCOPED_TRACE(call.syscall + " #" + std::to_string(call.nth) + " on " + call.path);
    prepare(true);
    {
      Conversation c(veldc::testing::WithFault({call.syscall, call.nth}, Args(1)), Options());
      run(c);
      c.Wait(kPatience);
      ASSERT_EQ(c.termSignal(), SIGKILL) << "the call did not reach this write";
    }
    // The next door of the caller, on the same node, offering no refund.
    setup.AllowRefund = 0;
    WriteSetup();
    {
      Conversation c(Args(1), Options());
      ASSERT_TRUE(c.WaitFor("Please Select", kPatience)) << c.output();
      c.Send("Q");
      ASSERT_EQ(c.Wait(kPatience), 0) << c.output();
    }
    EXPECT_TRUE(stress::FilesLike(Door(""), "R???????.JNL").empty());
    EXPECT_TRUE(stress::FilesLike(Door(""), "R???????.BAD").empty());
    shared::LedgerContents ledger;
    std::string error;
    ASSERT_TRUE(
        shared::ReadLedger(shared::PlainLedgerOpener(), Door("VELDCHIT.LED"), &ledger, &error))
        << error;
    int32_t spent = 0, refund = 0;
    for (const auto& n : ledger.entries) {
      if (n.entry.kind == shared::LedgerKind::kPurchase) spent -= n.entry.amount;
      if (n.entry.kind == shared::LedgerKind::kRefundRequest) refund -= n.entry.amount;
      if (n.entry.kind == shared::LedgerKind::kPurchase && n.entry.amount > 0) ++givenBack;
    }
    veldc::testing::ProcessResult books = report();
    if (books.exitStatus != 0) {
      EXPECT_EQ(books.exitStatus, 3) << books.output;
      EXPECT_NE(books.output.find("Disagreement: Jane Sample"), std::string::npos) << books.output;
      continue;
    }
    const auto accounts = ReadAccounts(Door("VELDCHIT.USR"));
    ASSERT_EQ(accounts.size(), 1u);
    EXPECT_EQ(accounts[0].balance, kBalance - spent - refund);
    EXPECT_TRUE(spent == 0 || spent == 20) << spent;
    if (spent != 0) {
      ++purchased;
      EXPECT_EQ(testing::ReadExitInfo(Node(1) + "/EXITINFO.BBS").security, 50)
          << "money spent without the upgrade in the drop file";
    }
    const std::string file =
        veldc::testing::Exists(Door("REFUND.TXT")) ? ReadFile(Door("REFUND.TXT")) : "";
    if (refund != 0) {
      ++refunded;
      EXPECT_EQ(refund, 10);
      EXPECT_EQ(file, request) << "a refund taken without its request";
    } else {
      EXPECT_EQ(file, "") << "a request left without its refund";
    }
  }
  std::printf("%zu kill points: %d with the purchase, %d with the refund, %d given back\n",
              calls.size(), purchased, refunded, givenBack);
  // The kills fell on each side of each step.
  EXPECT_GT(purchased, 0);
  EXPECT_GT(refunded, 0);
  EXPECT_GT(givenBack, 0);
}

// Errors, not kills: the host refuses a write of the account during a purchase, or the
// cut-back of a refund request whose account could not be saved. The caller and the
// log are told, and the books agree afterwards.
TEST_F(DoorCrashTest, AnAccountThatCannotBeSavedUndoesThePurchase) {
  Reset();
  testing::WriteAccounts(Door("VELDCHIT.USR"), {AccountNamed("Jane Sample", 30, 30)});
  std::string error;
  ASSERT_TRUE(shared::AppendLedgerEntries(
      shared::PlainLedgerOpener(), Door("VELDCHIT.LED"),
      {shared::SysopLedgerEntry(shared::LedgerKind::kAccountAdded, "Jane Sample", 0, 30, 30)},
      &error))
      << error;
  Call(1, {});
  veldc::testing::Fault fault{"write", 1, "EIO"};
  fault.paths = {Door("VELDCHIT.USR")};
  Conversation c(veldc::testing::WithFault(fault, Args(1)), Options());
  ASSERT_TRUE(c.WaitFor("Please Select", kPatience)) << c.output();
  c.Send("P");
  ASSERT_TRUE(c.WaitFor("Select > ", kPatience)) << c.output();
  c.Send("A");
  ASSERT_TRUE(c.WaitFor("your purchase could not be saved; nothing was charged", kPatience))
      << c.output();
  ASSERT_TRUE(c.WaitFor("to continue.", kPatience)) << c.output();
  c.Send("\r");
  ASSERT_TRUE(c.WaitFor("Please Select", kPatience)) << c.output();
  c.Send("Q");
  EXPECT_EQ(c.Wait(kPatience), 0) << c.output();
  EXPECT_EQ(c.output().find("Thanks for supporting"), std::string::npos) << c.output();

  EXPECT_NE(Log().find("The purchase of \"Level 50 for a year\" by Jane Sample was undone: the "
                       "account could not be saved"),
            std::string::npos)
      << Log();
  EXPECT_EQ(ReadAccounts(Door("VELDCHIT.USR")).at(0).balance, 30);
  EXPECT_EQ(testing::ReadExitInfo(Node(1) + "/EXITINFO.BBS").security, 20);
  EXPECT_TRUE(stress::FilesLike(Door(""), "R???????.JNL").empty());
  veldc::testing::ProcessOptions options;
  options.setEnv["VELDC"] = Door("");
  auto books =
      veldc::testing::RunProcess({veldc::testing::BinPath("vdcutil"), "-report"}, "", options);
  EXPECT_EQ(books.exitStatus, 0) << books.output;
}

TEST_F(DoorCrashTest, ARequestThatCannotBeCutBackTakesItsBalance) {
  Reset();
  setup.AllowRefund = 1;
  setup.RefundSurcharge = 5;
  setup.RefundFilePath = "C:\\REFUND.TXT";
  WriteSetup();
  testing::WriteAccounts(Door("VELDCHIT.USR"), {AccountNamed("Jane Sample", 20, 20)});
  std::string error;
  ASSERT_TRUE(shared::AppendLedgerEntries(
      shared::PlainLedgerOpener(), Door("VELDCHIT.LED"),
      {shared::SysopLedgerEntry(shared::LedgerKind::kAccountAdded, "Jane Sample", 0, 20, 20)},
      &error))
      << error;
  Call(1, {});
  WriteFile(Door("REFUND.TXT"), "");
  // The request is written (write 1), the account's rewrite fails (write 2), and so
  // does cutting the request back.
  veldc::testing::Fault account{"write", 2, "EIO"};
  account.paths = {Door("VELDCHIT.USR"), Door("REFUND.TXT")};
  veldc::testing::Fault cut{"ftruncate", 1, "EIO"};
  cut.paths = account.paths;
  Conversation c(veldc::testing::WithFaults({account, cut}, Args(1)), Options());
  const std::pair<const char*, const char*> steps[] = {
      {"Please Select", "Q"},          {"Your choice? > ", "B"}, {"out to? \n\r  > ", "Jane\r"},
      {"Line #1 > ", "1 Dock Road\r"}, {"Line #2 > ", "\r"},     {"ZIP-Code > ", "Harbourtown\r"}};
  for (const auto& [prompt, answer] : steps) {
    ASSERT_TRUE(c.WaitFor(prompt, kPatience)) << c.output();
    c.Send(answer);
  }
  EXPECT_EQ(c.Wait(kPatience), 0) << c.output();
  EXPECT_NE(c.output().find("Your Check should arrive shortly"), std::string::npos) << c.output();
  EXPECT_NE(Log().find("The refund request of Jane Sample in C:\\REFUND.TXT cannot be cut back"),
            std::string::npos)
      << Log();
  EXPECT_NE(ReadFile(Door("REFUND.TXT")).find("  Amount: $15.00"), std::string::npos);
  EXPECT_EQ(ReadAccounts(Door("VELDCHIT.USR")).at(0).balance, 0);
  EXPECT_TRUE(stress::FilesLike(Door(""), "R???????.JNL").empty());
  veldc::testing::ProcessOptions options;
  options.setEnv["VELDC"] = Door("");
  auto books =
      veldc::testing::RunProcess({veldc::testing::BinPath("vdcutil"), "-report"}, "", options);
  EXPECT_EQ(books.exitStatus, 0) << books.output;
}

// Jane's door is killed after noting 1000002 in its journal and before USED.ID; Bob
// then redeems 1000002 as he may. Jane's next door must not credit it to her as well.
TEST_F(DoorCrashTest, AnIdAnotherCallerRedeemedAfterTheKillIsNotCreditedTwice) {
  Reset();
  testing::WriteAccounts(Door("VELDCHIT.USR"),
                         {AccountNamed("Jane Sample", 0, 0), AccountNamed("Bob South", 0, 0)});
  Call(1, {});
  Call(2, {"Bob", "South"});
  veldc::testing::Fault fault{"write", 1};
  fault.paths = {Door("USED.ID")};
  {
    Conversation jane(veldc::testing::WithFault(fault, Args(1)), Options());
    ASSERT_TRUE(jane.WaitFor("Please Select", kPatience)) << jane.output();
    jane.Send("E");
    ASSERT_TRUE(jane.WaitFor("CHIT ID #", kPatience)) << jane.output();
    jane.Send("1000002\r");
    ASSERT_TRUE(jane.WaitFor("CHIT ID #", kPatience)) << jane.output();
    jane.Send("\r");
    jane.Wait(kPatience);
    ASSERT_EQ(jane.termSignal(), SIGKILL);
  }
  ASSERT_EQ(stress::FilesLike(Door(""), "R???????.JNL").size(), 1u);
  {
    Conversation bob(Args(2), Options());
    Redeem(bob, {"1000002"});
    Quit(bob);
    ASSERT_EQ(bob.Wait(kPatience), 0) << bob.output();
  }
  {
    Conversation jane(Args(1), Options());
    Quit(jane);
    ASSERT_EQ(jane.Wait(kPatience), 0) << jane.output();
  }
  const auto accounts = ReadAccounts(Door("VELDCHIT.USR"));
  ASSERT_EQ(accounts.size(), 2u);
  EXPECT_EQ(accounts[0].balance, 0);
  EXPECT_EQ(accounts[0].total, 0);
  EXPECT_EQ(accounts[1].balance, 10);
  EXPECT_EQ(Log().find("Credited 1000002"), std::string::npos) << Log();
  EXPECT_TRUE(stress::FilesLike(Door(""), "R???????.JNL").empty());
  shared::LedgerContents ledger;
  std::string error;
  ASSERT_TRUE(
      shared::ReadLedger(shared::PlainLedgerOpener(), Door("VELDCHIT.LED"), &ledger, &error))
      << error;
  ASSERT_EQ(ledger.entries.size(), 1u);
  EXPECT_EQ(ledger.entries[0].entry.callerName, "Bob South");
  EXPECT_EQ(ledger.entries[0].entry.reference, "1000002");
}

// The door killed as the upgrade is about to take the drop file's name: the money has
// left the account, so the next door gives it back. That door is killed in turn at
// each of its writes, and a third door starts: the money comes back exactly once.
TEST_F(DoorCrashTest, AGiveBackKilledAtAnyPointIsMadeOnce) {
  auto killedBuying = [&] {
    Reset();
    testing::WriteAccounts(Door("VELDCHIT.USR"), {AccountNamed("Jane Sample", 30, 30)});
    std::string error;
    ASSERT_TRUE(shared::AppendLedgerEntries(
        shared::PlainLedgerOpener(), Door("VELDCHIT.LED"),
        {shared::SysopLedgerEntry(shared::LedgerKind::kAccountAdded, "Jane Sample", 0, 30, 30)},
        &error))
        << error;
    Call(1, {});
    veldc::testing::Fault fault{"rename", 1};
    Conversation c(veldc::testing::WithFault(fault, Args(1)), Options());
    ASSERT_TRUE(c.WaitFor("Please Select", kPatience)) << c.output();
    c.Send("P");
    ASSERT_TRUE(c.WaitFor("Select > ", kPatience)) << c.output();
    c.Send("A");
    c.Wait(kPatience);
    ASSERT_EQ(c.termSignal(), SIGKILL);
    ASSERT_EQ(ReadAccounts(Door("VELDCHIT.USR")).at(0).balance, 10);
  };
  auto startAndQuit = [&](const std::vector<std::string>& argv) {
    Conversation c(argv, Options());
    if (c.WaitFor("Please Select", kPatience)) c.Send("Q");
    c.Wait(kPatience);
    return c.termSignal();
  };

  killedBuying();
  const std::string trace = dir / "trace.txt";
  ASSERT_EQ(startAndQuit(stress::Traced(trace, Args(1))), 0);
  EXPECT_EQ(ReadAccounts(Door("VELDCHIT.USR")).at(0).balance, 30);
  EXPECT_NE(Log().find("Gave $20 back to Jane Sample"), std::string::npos) << Log();
  const std::vector<FileCall> calls = stress::FileCallsIn(trace, stress::RealPath(Door("")));
  ASSERT_GE(calls.size(), 4u);

  for (const FileCall& call : calls) {
    SCOPED_TRACE(call.syscall + " #" + std::to_string(call.nth) + " on " + call.path);
    killedBuying();
    ASSERT_EQ(startAndQuit(veldc::testing::WithFault({call.syscall, call.nth}, Args(1))), SIGKILL)
        << "the start did not reach this write";
    ASSERT_EQ(startAndQuit(Args(1)), 0);
    EXPECT_EQ(ReadAccounts(Door("VELDCHIT.USR")).at(0).balance, 30);
    EXPECT_TRUE(stress::FilesLike(Door(""), "R???????.JNL").empty());
    EXPECT_TRUE(stress::FilesLike(Door(""), "R???????.BAD").empty());
    shared::LedgerContents ledger;
    std::string error;
    ASSERT_TRUE(
        shared::ReadLedger(shared::PlainLedgerOpener(), Door("VELDCHIT.LED"), &ledger, &error))
        << error;
    int backs = 0, spent = 0;
    for (const auto& n : ledger.entries) {
      if (n.entry.kind != shared::LedgerKind::kPurchase) continue;
      spent -= n.entry.amount;
      if (n.entry.amount > 0) ++backs;
    }
    EXPECT_EQ(spent, 0);
    EXPECT_LE(backs, 1);
    veldc::testing::ProcessOptions options;
    options.setEnv["VELDC"] = Door("");
    auto books =
        veldc::testing::RunProcess({veldc::testing::BinPath("vdcutil"), "-report"}, "", options);
    EXPECT_EQ(books.exitStatus, 0) << books.output;
  }
}

}  // namespace
}  // namespace veldc::door
