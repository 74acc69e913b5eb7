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

// A purchase has no journal: a door killed after the account's rewrite and before the
// ledger's append leaves books that vdcutil -report shows as disagreeing, naming the
// caller and both balances; every other kill leaves books that agree.
TEST_F(DoorCrashTest, APurchaseKilledBeforeItsLedgerEntryIsADisagreement) {
  ASSERT_TRUE(veldc::testing::Exists(veldc::testing::BinPath("vdcutil"))) << "vdcutil is not built";
  auto prepare = [&] {
    Reset();
    testing::WriteAccounts(Door("VELDCHIT.USR"), {AccountNamed("Jane Sample", 30, 30)});
    std::string error;
    ASSERT_TRUE(shared::AppendLedgerEntries(
        shared::PlainLedgerOpener(), Door("VELDCHIT.LED"),
        {shared::SysopLedgerEntry(shared::LedgerKind::kAccountAdded, "Jane Sample", 0, 30, 30)},
        &error))
        << error;
  };
  auto buy = [](Conversation& c) {
    if (!c.WaitFor("Please Select", kPatience)) return false;
    c.Send("P");
    if (!c.WaitFor("Select > ", kPatience)) return false;
    c.Send("A");
    if (!c.WaitFor("to continue.", kPatience)) return false;
    c.Send("\r");
    if (!c.WaitFor("Please Select", kPatience)) return false;
    c.Send("Q");
    return true;
  };
  auto report = [&] {
    veldc::testing::ProcessOptions options;
    options.setEnv["VELDC"] = Door("");
    return veldc::testing::RunProcess({veldc::testing::BinPath("vdcutil"), "-report"}, "", options);
  };

  prepare();
  const std::string trace = dir / "trace.txt";
  {
    Conversation c(stress::Traced(trace, Args(1)), Options());
    ASSERT_TRUE(buy(c)) << c.output();
    ASSERT_EQ(c.Wait(kPatience), 0) << c.errors();
  }
  EXPECT_EQ(report().exitStatus, 0);
  // The kills that matter: at each write of the account and of the ledger.
  std::vector<FileCall> calls;
  for (const FileCall& call : stress::FileCallsIn(trace, stress::RealPath(Door(""))))
    if (call.path.ends_with("VELDCHIT.USR") || call.path.ends_with("VELDCHIT.LED"))
      calls.push_back(call);
  ASSERT_GE(calls.size(), 4u);

  int disagreements = 0;
  for (const FileCall& call : calls) {
    SCOPED_TRACE(call.syscall + " #" + std::to_string(call.nth) + " on " + call.path);
    prepare();
    {
      Conversation c(veldc::testing::WithFault({call.syscall, call.nth}, Args(1)), Options());
      buy(c);
      c.Wait(kPatience);
      ASSERT_EQ(c.termSignal(), SIGKILL) << "the call did not reach this write";
    }
    veldc::testing::ProcessResult r = report();
    if (r.exitStatus == 0) continue;
    ++disagreements;
    EXPECT_EQ(r.exitStatus, 3) << r.output;
    EXPECT_NE(r.output.find("Disagreement: Jane Sample: ledger balance $30.00, account $10.00"),
              std::string::npos)
        << r.output;
    EXPECT_EQ(r.output.find("Ledger entry"), std::string::npos) << r.output;
  }
  // The window between the two writes is there, and the report sees it.
  EXPECT_GT(disagreements, 0);
}

}  // namespace
}  // namespace veldc::door
