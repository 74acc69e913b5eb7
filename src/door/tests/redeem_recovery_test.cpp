#include "door/redeem_recovery.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include "door/caller_lock.h"
#include "door/redeem.h"
#include "door/redeem_journal.h"
#include "door_fixture.h"
#include "platform/process.h"
#include "shared/ledger_file.h"

namespace veldc::door {
namespace {

using testing::StockLines;
using veldc::testing::Exists;
using veldc::testing::ReadFile;
using veldc::testing::WriteFile;

// What a door killed at some point of redeeming 1111111 ($10) for Jane Sample left:
// her account (balance 5, total 5 before the credit) is record 1.
struct Leftover {
  const char* name;
  const char* journal;
  bool marked;       // the stock record reads " *USED*"
  bool inUsed;       // USED.ID holds the ID
  int32_t total;     // her total on disk
  int32_t expected;  // her total (and balance) after the recovery
};

class RecoveryTest : public testing::DoorFixture {
 protected:
  std::vector<shared::NumberedLedgerEntry> LedgerOf(const std::string& name) {
    shared::LedgerContents contents;
    std::string error;
    EXPECT_TRUE(
        shared::ReadLedger(shared::PlainLedgerOpener(), File("VELDCHIT.LED"), &contents, &error))
        << error;
    EXPECT_TRUE(contents.problems.empty());
    return shared::LedgerEntriesOf(contents, name);
  }
};
class KillLeftoverTest : public RecoveryTest, public ::testing::WithParamInterface<Leftover> {};

constexpr const char* kNote = "+1111111 10 1 5 Jane Sample\r\n";

TEST_P(KillLeftoverTest, CreditsEveryMarkedIdOnceAndRemovesTheJournal) {
  const Leftover& c = GetParam();
  WriteFile(File("ACTIVE10.DAT"), StockLines({c.marked ? " *USED*" : "1111111", "2222222"}));
  WriteFile(File("ACTIVE25.DAT"), StockLines({"4444444"}));
  WriteFile(File("USED.ID"), std::string("7777777\r\n") + (c.inUsed ? "1111111\r\n" : ""));
  LoadAccount(c.total, c.total);
  WriteFile(File("R0000001.JNL"), c.journal);

  EXPECT_EQ(RecoverInterruptedRedemptions(ctx), c.expected != c.total ? 1 : 0);
  EXPECT_EQ(AccountOnDisk().total, c.expected);
  EXPECT_EQ(AccountOnDisk().balance, c.expected);
  EXPECT_FALSE(Exists(File("R0000001.JNL")));
  // An ID USED.ID holds is spent for good: marked, and in USED.ID once.
  const bool spent = c.marked || c.inUsed;
  EXPECT_EQ(ReadFile(File("ACTIVE10.DAT")).substr(0, 9), spent ? " *USED*\r\n" : "1111111\r\n");
  if (spent) {
    const std::string used = ReadFile(File("USED.ID"));
    EXPECT_NE(used.find("1111111\r\n"), std::string::npos);
    EXPECT_EQ(used.find("1111111\r\n"), used.rfind("1111111\r\n"));
  }
  if (c.expected != c.total) {
    ASSERT_EQ(io.log.size(), 1u);
    EXPECT_EQ(io.log[0], "Credited 1111111 to Jane Sample after an interrupted call");
  }
  // Settled once: a second start finds nothing to do.
  EXPECT_EQ(RecoverInterruptedRedemptions(ctx), 0);
  EXPECT_EQ(AccountOnDisk().total, c.expected);
  // A spent ID has its one ledger entry, whether this recovery or the killed door
  // credited the account.
  const std::vector<shared::NumberedLedgerEntry> entries = LedgerOf("Jane Sample");
  ASSERT_EQ(entries.size(), spent ? 1u : 0u);
  if (spent) {
    EXPECT_EQ(entries[0].entry.kind, shared::LedgerKind::kRedeem);
    EXPECT_EQ(entries[0].entry.reference, "1111111");
    EXPECT_EQ(entries[0].entry.amount, 10);
    EXPECT_EQ(entries[0].entry.balanceAfter, 15);
    EXPECT_EQ(entries[0].entry.totalAfter, 15);
  }
}

TEST_F(RecoveryTest, ARedemptionTheLedgerAlreadyHoldsGetsNoSecondEntry) {
  WriteFile(File("ACTIVE10.DAT"), StockLines({" *USED*"}));
  WriteFile(File("USED.ID"), "1111111\r\n");
  LoadAccount(15, 15);
  shared::LedgerEntry held =
      shared::StampedLedgerEntry(shared::LedgerKind::kRedeem, "Jane Sample", 2);
  held.amount = 10;
  held.reference = "1111111";
  std::string error;
  ASSERT_TRUE(shared::AppendLedgerEntries(shared::PlainLedgerOpener(), File("VELDCHIT.LED"), {held},
                                          &error))
      << error;
  WriteFile(File("R0000001.JNL"), "+1111111 10 1 5 Jane Sample\r\n*1111111\r\n");
  EXPECT_EQ(RecoverInterruptedRedemptions(ctx), 0);
  EXPECT_FALSE(Exists(File("R0000001.JNL")));
  ASSERT_EQ(LedgerOf("Jane Sample").size(), 1u);
  EXPECT_EQ(LedgerOf("Jane Sample")[0].entry.node, 2);
}

// Process ids come round again: a killed door's journal may carry this door's own name.
TEST_F(RecoveryTest, AJournalUnderThisDoorsOwnNameIsSettledLikeAnyOther) {
  WriteFile(File("ACTIVE10.DAT"), StockLines({" *USED*"}));
  WriteFile(File("USED.ID"), "1111111\r\n");
  LoadAccount(5, 5);
  const std::string own = File(JournalNameFor(platform::ProcessId()));
  WriteFile(own, std::string(kNote) + "*1111111\r\n");
  EXPECT_EQ(RecoverInterruptedRedemptions(ctx), 1);
  EXPECT_EQ(AccountOnDisk().total, 15);
  EXPECT_FALSE(Exists(own));
}

TEST_F(RecoveryTest, ADoorNeverWritesIntoAJournalLeftUnderItsName) {
  const std::string own = File(JournalNameFor(platform::ProcessId()));
  const std::string left = std::string(kNote) + "*1111111\r\n";
  WriteFile(own, left);
  RedeemJournal journal;
  ASSERT_EQ(journal.Note(ctx.opener, ctx.filesDir, {"2222222", false, 10, 1, 5, "Jane Sample"}), 0);
  EXPECT_EQ(ReadFile(own), left);
  const std::string next = File(JournalNameFor(platform::ProcessId(), 1));
  EXPECT_EQ(ParseJournal(ReadFile(next)).size(), 1u);
  journal.Clear();
  EXPECT_FALSE(Exists(next));
  EXPECT_EQ(ReadFile(own), left);  // still there for the recovery
}

INSTANTIATE_TEST_SUITE_P(
    KilledAt, KillLeftoverTest,
    ::testing::Values(Leftover{"BeforeUsedId", kNote, false, false, 5, 5},
                      Leftover{"BeforeTheMark", kNote, false, true, 5, 15},
                      Leftover{"AfterTheMark", kNote, true, true, 5, 15},
                      Leftover{"AfterTheMarkWasNoted",
                               "+1111111 10 1 5 Jane Sample\r\n*1111111\r\n", true, true, 5, 15},
                      Leftover{"AfterTheAccount", "+1111111 10 1 5 Jane Sample\r\n*1111111\r\n",
                               true, true, 15, 15},
                      Leftover{"MarkedButUsedIdLost", "+1111111 10 1 5 Jane Sample\r\n*1111111\r\n",
                               true, false, 5, 15},
                      Leftover{"NotMarkedAfterAll", "+1111111 10 1 5 Jane Sample\r\n-1111111\r\n",
                               false, false, 5, 5},
                      Leftover{"WhileNoting", "+1111111 10 1 5 Jane Sam", false, false, 5, 5},
                      Leftover{"EmptyJournal", "", false, false, 5, 5}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(RecoveryTest, TheRecoveredEntryCarriesTheNodeOfTheKilledDoor) {
  LoadAccount(5, 5);
  // A journal of a door on node 7, and one from before journals named their node,
  // settled after it (its total before is the first one's after).
  WriteFile(File("R0000001.JNL"), "N7\r\n+1111111 10 1 5 Jane Sample\r\n*1111111\r\n");
  WriteFile(File("R0000002.JNL"), "+2222222 10 1 15 Jane Sample\r\n*2222222\r\n");
  WriteFile(File("ACTIVE10.DAT"), StockLines({" *USED*", " *USED*"}));
  WriteFile(File("USED.ID"), "1111111\r\n2222222\r\n");
  EXPECT_EQ(RecoverInterruptedRedemptions(ctx), 2);
  const std::vector<shared::NumberedLedgerEntry> entries = LedgerOf("Jane Sample");
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].entry.reference, "1111111");
  EXPECT_EQ(entries[0].entry.node, 7);
  EXPECT_EQ(entries[1].entry.reference, "2222222");
  EXPECT_EQ(entries[1].entry.node, ctx.control.NodeNumber);
}

TEST(JournalTest, ParsesNotesMarksAndCancelsInOrder) {
  std::vector<JournalEntry> entries = ParseJournal(
      "N12\r\n+1111111 10 3 40 John Q Doe\r\n*1111111\r\n+4444444 25 3 50 John Q Doe\r\n"
      "+2222222 10 3 50 John Q Doe\r\n-2222222\r\n+3333333 10 3 75 John");
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].id, "1111111");
  EXPECT_TRUE(entries[0].marked);
  EXPECT_EQ(entries[0].callerName, "John Q Doe");
  EXPECT_EQ(entries[0].recordNumber, 3);
  EXPECT_EQ(entries[1].id, "4444444");
  EXPECT_EQ(entries[1].value, 25);
  EXPECT_EQ(entries[1].totalBefore, 50);
  EXPECT_FALSE(entries[1].marked);
  EXPECT_EQ(entries[1].node, 12);
}

TEST_F(RecoveryTest, AJournalStillHeldBelongsToARunningDoorAndIsLeftAlone) {
  WriteFile(File("ACTIVE10.DAT"), StockLines({" *USED*"}));
  WriteFile(File("USED.ID"), "1111111\r\n");
  LoadAccount(5, 5);
  WriteFile(File("R0000002.JNL"), kNote);
  platform::File holder;
  ASSERT_EQ(
      holder.Open(File("R0000002.JNL"), {platform::Access::kReadWrite, platform::Share::kDenyAll}),
      0);
  EXPECT_EQ(RecoverInterruptedRedemptions(ctx), 0);
  EXPECT_EQ(AccountOnDisk().total, 5);
  EXPECT_TRUE(Exists(File("R0000002.JNL")));
}

TEST_F(RecoveryTest, AJournalHeldForAMomentByAnotherDoorIsSettledBeforeTheAccountIsRead) {
  WriteFile(File("ACTIVE10.DAT"), StockLines({" *USED*"}));
  WriteFile(File("USED.ID"), "1111111\r\n");
  LoadAccount(5, 5);
  WriteFile(File("R0000005.JNL"), std::string(kNote) + "*1111111\r\n");
  // Another door is looking at it as this one starts.
  auto holder = std::make_unique<platform::File>();
  ASSERT_EQ(
      holder->Open(File("R0000005.JNL"), {platform::Access::kReadWrite, platform::Share::kDenyAll}),
      0);
  veldc::testing::CloseWatch tried(File("R0000005.JNL"));
  bool refused = false;
  std::thread other([&] {
    // It lets go once this door has tried the journal and been refused.
    refused = tried.WaitForClose();
    holder.reset();
  });
  EXPECT_EQ(RecoverInterruptedRedemptions(ctx), 1);
  other.join();
  EXPECT_TRUE(refused);
  EXPECT_EQ(AccountOnDisk().total, 15);
  EXPECT_FALSE(Exists(File("R0000005.JNL")));
}

TEST_F(RecoveryTest, ACallerInADoorOnAnotherNodeHasHisJournalLeftUntilHeLeaves) {
  WriteFile(File("ACTIVE10.DAT"), StockLines({" *USED*"}));
  WriteFile(File("USED.ID"), "1111111\r\n");
  LoadAccount(5, 5);
  WriteFile(File("R0000004.JNL"), std::string(kNote) + "*1111111\r\n");
  {
    // Her door on another node: it may have read her account and will write it back.
    CallerLocks herDoor;
    ASSERT_EQ(herDoor.Open(ctx.opener, File("CALLERS.LCK")), 0);
    ASSERT_TRUE(herDoor.TakeOwn("JANE SAMPLE", 1, 0));
    EXPECT_EQ(RecoverInterruptedRedemptions(ctx), 0);
    EXPECT_EQ(AccountOnDisk().total, 5);
    EXPECT_TRUE(Exists(File("R0000004.JNL")));
  }
  EXPECT_EQ(RecoverInterruptedRedemptions(ctx), 1);
  EXPECT_EQ(AccountOnDisk().total, 15);
  EXPECT_FALSE(Exists(File("R0000004.JNL")));
}

TEST(CallerLocksTest, OneDoorPerCallerAndItsOwnLockIsNeverLetGo) {
  veldc::testing::TempDir dir;
  FileOpener opener(RetryPolicy{[] {}, 1, 1, {}});
  CallerLocks first, second;
  ASSERT_EQ(first.Open(opener, dir / "CALLERS.LCK"), 0);
  ASSERT_EQ(second.Open(opener, dir / "CALLERS.LCK"), 0);
  ASSERT_TRUE(first.TakeOwn("Jane Sample", 1, 0));
  EXPECT_FALSE(second.TakeOwn("jane sample", 2, 1));  // names match whatever their case
  EXPECT_FALSE(second.TakeOther("Jane Sample"));
  // Settling her own journal goes through her own lock, and letting go of it then
  // must keep the door's lock.
  EXPECT_TRUE(first.TakeOther("JANE SAMPLE"));
  first.ReleaseOther("JANE SAMPLE");
  EXPECT_FALSE(second.TakeOther("Jane Sample"));
  // Another caller's lock is taken and let go.
  EXPECT_TRUE(first.TakeOther("John Doe"));
  EXPECT_FALSE(second.TakeOther("John Doe"));
  first.ReleaseOther("John Doe");
  EXPECT_TRUE(second.TakeOther("John Doe"));
}

TEST_F(RecoveryTest, AJournalThatCannotBeSettledStaysForTheNextStart) {
  WriteFile(File("ACTIVE10.DAT"), StockLines({" *USED*"}));
  WriteFile(File("USED.ID"), "1111111\r\n");
  LoadAccount(5, 5);
  WriteFile(File("R0000003.JNL"), std::string(kNote) + "*1111111\r\n");
  {
    platform::File holder;
    ASSERT_EQ(
        holder.Open(File("VELDCHIT.USR"), {platform::Access::kRead, platform::Share::kDenyAll}), 0);
    EXPECT_EQ(RecoverInterruptedRedemptions(ctx), 0);
    EXPECT_TRUE(Exists(File("R0000003.JNL")));
    ASSERT_FALSE(io.log.empty());
    EXPECT_NE(io.log[0].find("Unable to finish an interrupted redemption"), std::string::npos);
  }
  EXPECT_EQ(RecoverInterruptedRedemptions(ctx), 1);
  EXPECT_EQ(AccountOnDisk().total, 15);
}

}  // namespace
}  // namespace veldc::door
