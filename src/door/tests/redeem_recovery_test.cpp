#include "door/redeem_recovery.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <thread>

#include "door/caller_lock.h"
#include "door/redeem.h"
#include "door/redeem_journal.h"
#include "door/text_format.h"
#include "door_fixture.h"
#include "platform/process.h"
#include "shared/ledger_file.h"
#include "shared/record_bytes.h"

namespace veldc::door {
namespace {

using testing::StockLines;
using veldc::testing::Exists;
using veldc::testing::ReadFile;
using veldc::testing::WriteFile;

// What a door killed at some point of redeeming 1111111 ($10) for Jane Sample left:
// her account (balance 5, total 5 before the credit) is record 1.
struct Leftover {
  // Becomes the suffix of the test's name, so it must be unique in the table and made of letters,
  // digits or underscores.
  const char* name;
  // Raw bytes of the journal, which may be empty or stop in the middle of a line.
  const char* journal;
  bool marked;       // the stock record reads " *USED*"
  bool inUsed;       // USED.ID holds the ID
  int32_t total;     // her total on disk
  // Equal to total when no credit is due, otherwise 10 more, as in 5 + 10 = 15.
  int32_t expected;  // her total (and balance) after the recovery
};

class RecoveryTest : public testing::DoorFixture {
 protected:
  // Reads the ledger from disk at each call, so a test sees what the recovery has just appended. A
  // failed read fails the test but still returns a value: the ASSERT macros work only in functions
  // that return void.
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

// After the plus sign come the ID, its value, the account's record number, the account's total
// before the credit and the caller's name. The name stands last because it holds spaces and runs
// to the end of the line.
constexpr const char* kNote = "+1111111 10 1 5 Jane Sample\r\n";

// A journal as a door writes it: each whole line with its check; a last line without
// its line end stays as the kill left it.
std::string Jnl(std::string_view text) {
  std::string out;
  for (size_t end; (end = text.find("\r\n")) != std::string_view::npos;) {
    out += JournalLine(text.substr(0, end));
    text.remove_prefix(end + 2);
  }
  return out + std::string(text);
}

TEST_P(KillLeftoverTest, CreditsEveryMarkedIdOnceAndRemovesTheJournal) {
  const Leftover& c = GetParam();
  WriteFile(File("ACTIVE10.DAT"), StockLines({c.marked ? " *USED*" : "1111111", "2222222"}));
  WriteFile(File("ACTIVE25.DAT"), StockLines({"4444444"}));
  WriteFile(File("USED.ID"), std::string("7777777\r\n") + (c.inUsed ? "1111111\r\n" : ""));
  LoadAccount(c.total, c.total);
  WriteFile(File("R0000001.JNL"), Jnl(c.journal));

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
  WriteFile(File("R0000001.JNL"), Jnl("+1111111 10 1 5 Jane Sample\r\n*1111111\r\n"));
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
  WriteFile(own, Jnl(std::string(kNote) + "*1111111\r\n"));
  EXPECT_EQ(RecoverInterruptedRedemptions(ctx), 1);
  EXPECT_EQ(AccountOnDisk().total, 15);
  EXPECT_FALSE(Exists(own));
}

TEST_F(RecoveryTest, ADoorNeverWritesIntoAJournalLeftUnderItsName) {
  const std::string own = File(JournalNameFor(platform::ProcessId()));
  const std::string left = Jnl(std::string(kNote) + "*1111111\r\n");
  WriteFile(own, left);
  RedeemJournal journal;
  ASSERT_EQ(journal.Note(ctx.opener, ctx.filesDir, {"2222222", false, 10, 1, 5, "Jane Sample"}), 0);
  EXPECT_EQ(ReadFile(own), left);
  const std::string next = File(JournalNameFor(platform::ProcessId(), 1));
  EXPECT_EQ(ReadJournal(ReadFile(next)).events.size(), 1u);
  journal.Clear();
  EXPECT_FALSE(Exists(next));
  EXPECT_EQ(ReadFile(own), left);  // still there for the recovery
}

// The rows follow the steps of a redemption: note in the journal, ID into USED.ID, mark in the
// stock, mark noted with a star line, account saved. A credit is due once the ID is in USED.ID or
// marked in the stock, and the account still lacks it. MarkedButUsedIdLost shows that the mark
// alone is enough, and that USED.ID is then completed. A minus line cancels its note, and a note
// cut off before its line end counts for nothing.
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
  WriteFile(File("R0000001.JNL"), Jnl("N7\r\n+1111111 10 1 5 Jane Sample\r\n*1111111\r\n"));
  WriteFile(File("R0000002.JNL"), Jnl("+2222222 10 1 15 Jane Sample\r\n*2222222\r\n"));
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
  ParsedJournal journal = ReadJournal(
      Jnl("N12\r\n+1111111 10 3 40 John Q Doe\r\n*1111111\r\n+4444444 25 3 50 John Q Doe\r\n"
          "+2222222 10 3 50 John Q Doe\r\n-2222222\r\n+3333333 10 3 75 John"));
  EXPECT_TRUE(journal.damaged.empty());
  std::vector<JournalEntry> entries;
  for (const JournalEvent& e : journal.events) entries.push_back(e.redemption);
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
  WriteFile(File("R0000002.JNL"), Jnl(kNote));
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
  WriteFile(File("R0000005.JNL"), Jnl(std::string(kNote) + "*1111111\r\n"));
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
  WriteFile(File("R0000004.JNL"), Jnl(std::string(kNote) + "*1111111\r\n"));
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
  // Two objects in one process play two doors, so the lock must conflict between them and not
  // merely between processes.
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
  // Would succeed if the release above had given up the lock that TakeOwn took.
  EXPECT_FALSE(second.TakeOther("Jane Sample"));
  // Another caller's lock is taken and let go.
  EXPECT_TRUE(first.TakeOther("John Doe"));
  EXPECT_FALSE(second.TakeOther("John Doe"));
  first.ReleaseOther("John Doe");
  EXPECT_TRUE(second.TakeOther("John Doe"));
}

// Two callers whose names share a lock offset: the second still gets its door, and
// each one's second door is refused.
TEST(CallerLocksTest, ACallerSharingAnOffsetWithAnotherIsNotRefused) {
  std::map<uint32_t, std::string> seen;
  std::string first, second;
  for (int i = 0; second.empty(); ++i) {
    const std::string name = "Caller " + std::to_string(i);
    auto [it, fresh] = seen.emplace(CallerLocks::OffsetsOf(name)[0], name);
    if (!fresh) {
      first = it->second;
      second = name;
    }
  }
  ASSERT_NE(CallerLocks::OffsetsOf(first)[1], CallerLocks::OffsetsOf(second)[1]);
  veldc::testing::TempDir dir;
  FileOpener opener(RetryPolicy{[] {}, 1, 1, {}});
  CallerLocks a, b, c;
  for (CallerLocks* locks : {&a, &b, &c}) ASSERT_EQ(locks->Open(opener, dir / "CALLERS.LCK"), 0);
  ASSERT_TRUE(a.TakeOwn(first, 1, 0));
  EXPECT_TRUE(b.TakeOwn(second, 1, 0));
  EXPECT_FALSE(c.TakeOwn(first, 1, 0));
  EXPECT_FALSE(c.TakeOwn(second, 1, 0));
  EXPECT_FALSE(c.TakeOther(second));
}

TEST_F(RecoveryTest, AJournalThatCannotBeSettledStaysForTheNextStart) {
  WriteFile(File("ACTIVE10.DAT"), StockLines({" *USED*"}));
  WriteFile(File("USED.ID"), "1111111\r\n");
  LoadAccount(5, 5);
  WriteFile(File("R0000003.JNL"), Jnl(std::string(kNote) + "*1111111\r\n"));
  {
    platform::File holder;
    ASSERT_EQ(
        holder.Open(File("VELDCHIT.USR"), {platform::Access::kRead, platform::Share::kDenyAll}), 0);
    EXPECT_EQ(RecoverInterruptedRedemptions(ctx), 0);
    EXPECT_TRUE(Exists(File("R0000003.JNL")));
    ASSERT_FALSE(io.log.empty());
    EXPECT_NE(io.log[0].find("Unable to finish an interrupted call"), std::string::npos);
  }
  EXPECT_EQ(RecoverInterruptedRedemptions(ctx), 1);
  EXPECT_EQ(AccountOnDisk().total, 15);
}

}  // namespace
}  // namespace veldc::door

namespace veldc::door {
namespace {

// A journal whose credit was stored (account and ledger hold 1000017 for Jane), left
// behind with one bit flipped somewhere: whatever the flip, nothing is credited again,
// no account is made for another name, the journal goes and the books agree.
TEST_F(RecoveryTest, ADamagedLeftoverJournalNeverCreditsTwice) {
  const std::string journal = Jnl("N1\r\n+1000017 10 1 5 Jane Sample\r\n*1000017\r\n");
  // And the same in the form without checks, damaged the way a flipped bit in the name
  // made a new account before.
  const std::vector<std::string> extra = {"N1\r\n+1000017 10 0 0 Jane Samplg\r\n*1000017\r\n",
                                          "+1000017 10 1 5 \r\n*1000017\r\n"};
  std::vector<std::string> cases = extra;
  for (size_t at = 0; at < journal.size(); ++at)
    for (int bit : {0, 1, 5}) {
      std::string damaged = journal;
      damaged[at] = static_cast<char>(damaged[at] ^ (1 << bit));
      cases.push_back(damaged);
    }
  for (const std::string& damaged : cases) {
    SCOPED_TRACE(damaged);
    WriteFile(File("ACTIVE10.DAT"), StockLines({" *USED*"}));
    WriteFile(File("USED.ID"), "1000017\r\n");
    LoadAccount(15, 15);
    std::filesystem::remove(File("VELDCHIT.LED"));
    shared::LedgerEntry stored =
        shared::StampedLedgerEntry(shared::LedgerKind::kRedeem, "Jane Sample", 1);
    stored.amount = 10;
    stored.reference = "1000017";
    stored.balanceAfter = 15;
    stored.totalAfter = 15;
    std::string error;
    ASSERT_TRUE(shared::AppendLedgerEntries(
        shared::PlainLedgerOpener(), File("VELDCHIT.LED"),
        {shared::SysopLedgerEntry(shared::LedgerKind::kAccountAdded, "Someone Else", 0, 3, 3),
         shared::SysopLedgerEntry(shared::LedgerKind::kAccountAdded, "Jane Sample", 0, 5, 5),
         stored},
        &error))
        << error;
    for (const auto& entry : std::filesystem::directory_iterator(File("")))
      if (entry.path().filename().string()[0] == 'R') std::filesystem::remove(entry.path());
    WriteFile(File("R0000001.JNL"), damaged);

    EXPECT_EQ(RecoverInterruptedRedemptions(ctx), 0);
    const auto accounts = testing::ReadAccounts(File("VELDCHIT.USR"));
    ASSERT_EQ(accounts.size(), 2u);
    EXPECT_EQ(accounts[1].balance, 15);
    EXPECT_EQ(accounts[1].total, 15);
    EXPECT_EQ(LedgerOf("Jane Sample").size(), 2u);
    EXPECT_FALSE(Exists(File("R0000001.JNL")));
    veldc::testing::ProcessOptions options;
    options.setEnv["VELDC"] = File("");
    auto books =
        veldc::testing::RunProcess({veldc::testing::BinPath("vdcutil"), "-report"}, "", options);
    EXPECT_EQ(books.exitStatus, 0) << books.output;
  }
}

// A line that does not read whole is kept for the sysop beside the journal, and the
// log says so; the journal's sound lines are settled.
TEST_F(RecoveryTest, ALineThatDoesNotReadWholeIsSetAsideAndTheRestSettled) {
  WriteFile(File("ACTIVE10.DAT"), StockLines({" *USED*", " *USED*"}));
  WriteFile(File("USED.ID"), "1111111\r\n2222222\r\n");
  LoadAccount(5, 5);
  std::string damaged = JournalLine("+2222222 10 1 15 Jane Sample");
  damaged[3] = '3';
  WriteFile(File("R0000001.JNL"), Jnl(std::string(kNote) + "*1111111\r\n") + damaged);
  EXPECT_EQ(RecoverInterruptedRedemptions(ctx), 1);
  EXPECT_EQ(AccountOnDisk().total, 15);
  EXPECT_FALSE(Exists(File("R0000001.JNL")));
  EXPECT_EQ(ReadFile(File("R0000001.BAD")), damaged);
  bool logged = false;
  for (const std::string& line : io.log)
    logged = logged || line.starts_with("Set aside 1 lines of R0000001.JNL in R0000001.BAD");
  EXPECT_TRUE(logged) << ::testing::PrintToString(io.log);
}

}  // namespace
}  // namespace veldc::door

namespace veldc::door {
namespace {

// What a door killed during a purchase of $20 (balance 30 before) or a refund request
// of the $10 left (balance 10 before) left behind, and what the next door makes of it.
struct ChangeLeftover {
  const char* name;
  const char* journal;      // P purchase, ! delivered, G give-back, R request, ^ recorded
  int32_t balanceOnDisk;    // the account when the door died
  const char* inLedger;     // the entries the ledger already has: P, G, R
  const char* refundFile;   // "" none, "whole", "half", "half, then another"
  int32_t balance;          // the account afterwards
  int32_t spent;            // what the ledger's purchase entries add up to
  int refunds;              // refund entries in the ledger
  const char* refundAfter;  // "" none, "whole", "empty"
  bool setAside;
};

class ChangeLeftoverTest : public RecoveryTest,
                           public ::testing::WithParamInterface<ChangeLeftover> {};

TEST_P(ChangeLeftoverTest, SettlesByTheLedgersEntries) {
  const ChangeLeftover& c = GetParam();
  const bool refundCase = std::string(c.journal).find('R') != std::string::npos;
  const int32_t before = refundCase ? 10 : 30;
  ctx.setup.RefundFilePath = File("REFUND.TXT");
  LoadAccount(c.balanceOnDisk, 30);

  auto stamped = [](shared::LedgerKind kind) {
    shared::LedgerEntry e = shared::StampedLedgerEntry(kind, "Jane Sample", 4);
    e.totalAfter = 30;
    return e;
  };
  shared::LedgerEntry p = stamped(shared::LedgerKind::kPurchase);
  p.amount = -20;
  p.optionNumber = 1;
  p.reference = "Level 50 for a year";
  p.balanceAfter = 10;
  shared::LedgerEntry r = stamped(shared::LedgerKind::kRefundRequest);
  r.amount = -10;
  r.reference = "check for $5.00";
  r.balanceAfter = 0;
  shared::LedgerEntry g = stamped(shared::LedgerKind::kPurchase);
  auto crcOf = [](const shared::LedgerEntry& e) {
    const auto image = e.Encode();
    return Format("%08X", static_cast<unsigned>(shared::GetU32(image.data() + 124)));
  };
  g.amount = 20;
  g.optionNumber = 1;
  g.reference = "upgrade not delivered " + crcOf(p);
  g.balanceAfter = 30;
  const std::string request =
      "User Jane Sample request to have his/her remind amount refund\r\n\rCheck to: Jane\r\n"
      "     Add: 1 Dock Road \r\n     \r\n     Town\r\n  Amount: $5.00";

  std::string journal = JournalLine("N4");
  for (char step : std::string(c.journal)) {
    if (step == 'P') journal += JournalLine("$" + EntryHex(p));
    if (step == '!') journal += JournalLine("!" + crcOf(p));
    if (step == 'G') journal += JournalLine("<" + EntryHex(g));
    if (step == 'R') {
      std::string hex;
      for (char ch : request) hex += Format("%02X", static_cast<unsigned char>(ch));
      journal += JournalLine("&" + EntryHex(r) + " 0 " + hex);
    }
    if (step == '^') journal += JournalLine("^" + crcOf(r));
  }
  WriteFile(File("R0000009.JNL"), journal);
  std::vector<shared::LedgerEntry> ledger = {
      shared::SysopLedgerEntry(shared::LedgerKind::kAccountAdded, "Someone Else", 0, 3, 3),
      shared::SysopLedgerEntry(shared::LedgerKind::kAccountAdded, "Jane Sample", 0, before, 30)};
  for (char e : std::string(c.inLedger)) ledger.push_back(e == 'P' ? p : e == 'G' ? g : r);
  std::string error;
  ASSERT_TRUE(shared::AppendLedgerEntries(shared::PlainLedgerOpener(), File("VELDCHIT.LED"), ledger,
                                          &error))
      << error;
  if (std::string(c.refundFile) == "whole") WriteFile(File("REFUND.TXT"), request);
  if (std::string(c.refundFile) == "half") WriteFile(File("REFUND.TXT"), request.substr(0, 70));
  // Another node's request added after the half one, on a line of its own.
  const std::string other =
      "\r\nUser Bob South request to have his/her remind amount refund\r\n\rCheck to: Bob\r\n"
      "     Add: 2 Quay \r\n     \r\n     Town\r\n  Amount: $7.00";
  if (std::string(c.refundFile) == "half, then another")
    WriteFile(File("REFUND.TXT"), request.substr(0, 70) + other);

  RecoverInterruptedRedemptions(ctx);
  EXPECT_FALSE(Exists(File("R0000009.JNL")));
  EXPECT_EQ(Exists(File("R0000009.BAD")), c.setAside) << ::testing::PrintToString(io.log);
  EXPECT_EQ(AccountOnDisk().balance, c.balance);
  EXPECT_EQ(AccountOnDisk().total, 30);
  int32_t spent = 0;
  int refunds = 0;
  for (const auto& n : LedgerOf("Jane Sample")) {
    if (n.entry.kind == shared::LedgerKind::kPurchase) spent -= n.entry.amount;
    if (n.entry.kind == shared::LedgerKind::kRefundRequest) ++refunds;
  }
  EXPECT_EQ(spent, c.spent);
  EXPECT_EQ(refunds, c.refunds);
  const std::string after = std::string(c.refundAfter);
  if (after.empty()) {
    EXPECT_FALSE(Exists(File("REFUND.TXT")));
  } else {
    ASSERT_TRUE(Exists(File("REFUND.TXT")));
    EXPECT_EQ(ReadFile(File("REFUND.TXT")), after == "whole"     ? request
                                            : after == "another" ? other
                                                                 : "");
  }

  veldc::testing::ProcessOptions options;
  options.setEnv["VELDC"] = File("");
  auto books =
      veldc::testing::RunProcess({veldc::testing::BinPath("vdcutil"), "-report"}, "", options);
  EXPECT_EQ(books.exitStatus, c.setAside ? 3 : 0) << books.output;

  // Settled once: a second start finds nothing to do.
  RecoverInterruptedRedemptions(ctx);
  EXPECT_EQ(AccountOnDisk().balance, c.balance);
}

INSTANTIATE_TEST_SUITE_P(
    KilledAt, ChangeLeftoverTest,
    ::testing::Values(
        ChangeLeftover{"PurchaseBeforeTheAccount", "P", 30, "", "", 30, 0, 0, "", false},
        ChangeLeftover{"PurchaseBeforeTheLedger", "P", 10, "", "", 30, 0, 0, "", false},
        ChangeLeftover{"PurchaseBeforeTheDropFile", "P", 10, "P", "", 30, 0, 0, "", false},
        ChangeLeftover{"PurchaseDelivered", "P!", 10, "P", "", 10, 20, 0, "", false},
        ChangeLeftover{"PurchaseDeliveredBeforeTheLedger", "P!", 10, "", "", 10, 20, 0, "", false},
        ChangeLeftover{"GiveBackBeforeTheAccount", "PG", 10, "P", "", 30, 0, 0, "", false},
        ChangeLeftover{"GiveBackBeforeTheLedger", "PG", 30, "P", "", 30, 0, 0, "", false},
        ChangeLeftover{"GiveBackStored", "PG", 30, "PG", "", 30, 0, 0, "", false},
        ChangeLeftover{"RequestWholeBeforeItsMark", "R", 10, "", "whole", 0, 0, 1, "whole", false},
        ChangeLeftover{"RequestHalfWritten", "R", 10, "", "half", 10, 0, 0, "empty", false},
        ChangeLeftover{"RequestBeforeItsFile", "R", 10, "", "", 10, 0, 0, "", false},
        ChangeLeftover{"RequestHalfWrittenThenAnother", "R", 10, "", "half, then another", 10, 0, 0,
                       "another", false},
        ChangeLeftover{"RequestBeforeTheLedger", "R^", 0, "", "whole", 0, 0, 1, "whole", false},
        ChangeLeftover{"RequestStored", "R^", 0, "R", "whole", 0, 0, 1, "whole", false},
        // A sysop's change without its ledger entry: nothing is guessed.
        ChangeLeftover{"AccountNotWhereTheLedgerLeftIt", "P", 25, "", "", 25, 0, 0, "", true}),
    [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace veldc::door
