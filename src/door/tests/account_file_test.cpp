/*
 * Checks how a caller's account is found, added and rewritten in a file of fixed-size records, on
 * real files in a temporary directory. A test lays the file down, lets FindOrCreateAccount fill an
 * Account with the record's number and contents, and often changes that copy and passes it to
 * RewriteAccount. The outcome is then read back from disk, so the bytes in the file count and not
 * the copy in memory. Between the two calls the file may change, which leaves the number in the
 * Account stale; several tests bring that about.
 */
#include "door/account_file.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "door_files.h"
#include "platform/dos_error.h"
#include "shared/caller_name.h"
#include "test_support.h"
#include "together.h"

namespace veldc::door {
namespace {

using testing::AccountNamed;
using testing::ReadAccounts;
using testing::WriteAccounts;
using veldc::testing::ReadFile;
using veldc::testing::TempDir;
using veldc::testing::WriteFile;

// GoogleTest builds a new fixture for each test, so every test starts in a directory of its own
// without an account file.
class AccountFileTest : public ::testing::Test {
 protected:
  // Must stay ahead of path, which is built from it: members are initialised in the order they are
  // declared.
  TempDir dir;
  std::string path = dir / "VELDCHIT.USR";
  FileOpener opener{RetryPolicy{nullptr, 200, 1}};
};

// Record numbers count from 0: Ann is 0, so Jane is added as 1 and JANE as 2.
TEST_F(AccountFileTest, FirstVisitAddsARecordAndTheSecondFindsIt) {
  WriteAccounts(path, {AccountNamed("Ann Other", 40, 90)});
  Account first;
  EXPECT_EQ(FindOrCreateAccount(opener, path, "Jane Sample", &first), AccountStatus::kAdded);
  EXPECT_EQ(first.number, 1);
  EXPECT_EQ(first.record.balance, 0);
  EXPECT_EQ(first.record.total, 0);

  // A fresh Account, so the number 1 below can only come from the file and not from the first
  // call.
  Account again;
  EXPECT_EQ(FindOrCreateAccount(opener, path, "Jane Sample", &again), AccountStatus::kFound);
  EXPECT_EQ(again.number, 1);
  // Names compare exactly: another case is another caller.
  Account upper;
  EXPECT_EQ(FindOrCreateAccount(opener, path, "JANE SAMPLE", &upper), AccountStatus::kAdded);
  EXPECT_EQ(upper.number, 2);

  // One record laid down plus two added makes 3; the visit that found Jane must not have added
  // another.
  auto records = ReadAccounts(path);
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[1].name, "Jane Sample");
  EXPECT_EQ(records[1].deleteMark, 0);
}

// One record and nothing else: the file has no header, so its size is exactly kSize.
TEST_F(AccountFileTest, CreatesAMissingFile) {
  Account a;
  EXPECT_EQ(FindOrCreateAccount(opener, path, "Jane Sample", &a), AccountStatus::kAdded);
  EXPECT_EQ(a.number, 0);
  EXPECT_EQ(ReadFile(path).size(), shared::AccountRecord::kSize);
}

// The first match by position wins even when it is marked for deletion. The balances tell the two
// Janes apart: 15 is record 1, 99 would be record 2.
TEST_F(AccountFileTest, FindsTheFirstOfDuplicatesAndRecordsMarkedForDeletion) {
  shared::AccountRecord marked = AccountNamed("Jane Sample", 15, 15);
  marked.deleteMark = 1;
  WriteAccounts(path, {AccountNamed("Bob", 1), marked, AccountNamed("Jane Sample", 99)});
  Account a;
  EXPECT_EQ(FindOrCreateAccount(opener, path, "Jane Sample", &a), AccountStatus::kFound);
  EXPECT_EQ(a.number, 1);
  EXPECT_EQ(a.record.balance, 15);
}

// The limit applies to adding only. The name is looked up first, so a caller already on file gets
// in, while a new one is refused and the file keeps its length.
TEST_F(AccountFileTest, AFullFileStillAdmitsKnownCallersOnly) {
  std::vector<shared::AccountRecord> many(shared::AccountRecord::kMaxRecords);
  for (size_t i = 0; i < many.size(); ++i) many[i] = AccountNamed("Caller " + std::to_string(i));
  WriteAccounts(path, many);
  Account known;
  EXPECT_EQ(FindOrCreateAccount(opener, path, "Caller 29999", &known), AccountStatus::kFound);
  EXPECT_EQ(known.number, 29999);
  Account fresh;
  EXPECT_EQ(FindOrCreateAccount(opener, path, "Newcomer", &fresh), AccountStatus::kFull);
  EXPECT_EQ(ReadAccounts(path).size(), many.size());
}

// The 4 stray bytes are less than a record. The new record has to start at kSize, over them;
// appended at the end of the file it would be out of step with the record grid and the size would
// be 2 * kSize + 4.
TEST_F(AccountFileTest, ANewRecordReplacesATornTail) {
  WriteAccounts(path, {AccountNamed("Bob", 5)});
  WriteFile(path, ReadFile(path) + "torn");
  Account a;
  EXPECT_EQ(FindOrCreateAccount(opener, path, "Jane Sample", &a), AccountStatus::kAdded);
  EXPECT_EQ(a.number, 1);
  EXPECT_EQ(ReadFile(path).size(), 2 * shared::AccountRecord::kSize);
  EXPECT_EQ(ReadAccounts(path)[1].name, "Jane Sample");
}

TEST_F(AccountFileTest, FailsWhileAnotherNodeHoldsTheFile) {
  WriteAccounts(path, {AccountNamed("Bob", 5)});
  platform::File holder;
  ASSERT_EQ(holder.Open(path, {platform::Access::kReadWrite, platform::Share::kDenyAll}), 0);
  Account a;
  int dosError = 0;
  EXPECT_EQ(FindOrCreateAccount(opener, path, "Bob", &a, &dosError), AccountStatus::kCannotOpen);
  EXPECT_EQ(dosError, platform::kDosAccessDenied);
  // Filled in by hand, as the find failed. Number and name fit Bob's real record, so only the hold
  // on the file stops the rewrite; the balance of 5 at the end shows that the 7 was not written.
  a.number = 0;
  a.record = AccountNamed("Bob", 7);
  EXPECT_EQ(RewriteAccount(opener, path, &a, &dosError), AccountStatus::kCannotOpen);
  holder.Close();
  EXPECT_EQ(ReadAccounts(path)[0].balance, 5);
}

TEST_F(AccountFileTest, RewriteChangesOnlyTheCallersRecordAndKeepsItsDeleteMark) {
  shared::AccountRecord jane = AccountNamed("Jane Sample", 10, 10);
  WriteAccounts(path, {AccountNamed("Bob", 5), jane, AccountNamed("Carol", 7)});
  Account a;
  ASSERT_EQ(FindOrCreateAccount(opener, path, "Jane Sample", &a), AccountStatus::kFound);
  // The sysop marks it meanwhile; the door does not undo that.
  jane.deleteMark = 1;
  WriteAccounts(path, {AccountNamed("Bob", 5), jane, AccountNamed("Carol", 7)});
  // This copy was read before the mark was set. Writing it back whole would clear the mark, so the
  // rewrite has to keep the one on disk.
  a.record.balance = 45;
  a.record.total = 45;
  EXPECT_EQ(RewriteAccount(opener, path, &a), AccountStatus::kFound);
  auto records = ReadAccounts(path);
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0].balance, 5);
  EXPECT_EQ(records[1].balance, 45);
  EXPECT_EQ(records[1].total, 45);
  EXPECT_EQ(records[1].deleteMark, 1);
  EXPECT_EQ(records[2].balance, 7);
}

TEST_F(AccountFileTest, RewriteAfterACompactionNeverOverwritesAnotherCaller) {
  WriteAccounts(
      path, {AccountNamed("Bob", 5), AccountNamed("Jane Sample", 10), AccountNamed("Carol", 7)});
  Account a;
  ASSERT_EQ(FindOrCreateAccount(opener, path, "Jane Sample", &a), AccountStatus::kFound);
  ASSERT_EQ(a.number, 1);
  // The account editor dropped Bob: Jane is now record 0, Carol record 1.
  WriteAccounts(path, {AccountNamed("Jane Sample", 10), AccountNamed("Carol", 7)});
  // The number in the Account is still 1, which is Carol's record by now. Writing by number alone
  // would put Jane's 35 over Carol's 7, so the rewrite goes by the name and corrects the number to
  // 0.
  a.record.balance = 35;
  EXPECT_EQ(RewriteAccount(opener, path, &a), AccountStatus::kFound);
  EXPECT_EQ(a.number, 0);
  auto records = ReadAccounts(path);
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].balance, 35);
  EXPECT_EQ(records[1].name, "Carol");
  EXPECT_EQ(records[1].balance, 7);

  // And when the editor removed the caller altogether, the record comes back.
  WriteAccounts(path, {AccountNamed("Carol", 7)});
  // Number 0 now belongs to Carol and no record has Jane's name, so the rewrite appends one and
  // says so with kAdded.
  a.record.balance = 20;
  EXPECT_EQ(RewriteAccount(opener, path, &a), AccountStatus::kAdded);
  records = ReadAccounts(path);
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].balance, 7);
  EXPECT_EQ(records[1].name, "Jane Sample");
  EXPECT_EQ(records[1].balance, 20);
}

TEST_F(AccountFileTest, NewCallersOnSeveralNodesAtOnceGetARecordEach) {
  // Two nodes, each admitting a stream of new callers and crediting each at once:
  // every caller must end with a record of its own holding its own credit.
  constexpr int kCallersPerNode = 40;
  // Both nodes want the file all the time, and one kCannotOpen would end a node's run, hence the
  // much larger figure than in the fixture's opener.
  FileOpener patient{RetryPolicy{nullptr, 20000, 0}};
  std::vector<int> statuses = testing::RunTogether(dir.str(), 2, [&](int node) {
    for (int i = 0; i < kCallersPerNode; ++i) {
      Account a;
      std::string name = "Node " + std::to_string(node) + " caller " + std::to_string(i);
      if (FindOrCreateAccount(patient, path, name, &a) != AccountStatus::kAdded) return 1;
      // Gives each caller a different balance: caller 5 has 5 on node 0 and 1005 on node 1. A
      // credit that landed in another caller's record therefore shows.
      a.record.balance = node * 1000 + i;
      if (RewriteAccount(patient, path, &a) != AccountStatus::kFound) return 2;
    }
    return 0;
  });
  EXPECT_EQ(statuses, (std::vector<int>{0, 0}));
  auto records = ReadAccounts(path);
  ASSERT_EQ(records.size(), 2u * kCallersPerNode);
  for (int node = 0; node < 2; ++node) {
    for (int i = 0; i < kCallersPerNode; ++i) {
      std::string name = "Node " + std::to_string(node) + " caller " + std::to_string(i);
      // Counted per name, since the total of 80 would also come out with one caller lost and
      // another stored twice.
      int found = 0;
      for (const auto& r : records) {
        if (r.name != name) continue;
        ++found;
        EXPECT_EQ(r.balance, node * 1000 + i) << name;
      }
      EXPECT_EQ(found, 1) << name;
    }
  }
}

// The name is searched for in the form in which it is stored, so a name the record
// cannot hold as it stands (a NUL in it, longer than the slot) still finds its
// account on the next visit instead of adding one more.
TEST_F(AccountFileTest, ANameIsSearchedForAsItIsStored) {
  using namespace std::string_literals;
  // The callers are std::string literals with the s suffix, which keeps a NUL and what follows it.
  // A NUL ends the stored name, while other control characters are dropped and the text around
  // them closes up.
  struct Case {
    const char* name;
    std::string caller;
    std::string stored;
  } cases[] = {
      {"NUL inside", "Jane\0Sample"s, "Jane"},
      {"NUL at the end", "Jane Sample\0"s, "Jane Sample"},
      {"longer than the slot", std::string(40, 'x'), std::string(35, 'x')},
      {"control characters", "Eve\r\x01INJ: 1\r\n%TVictim\x1b[2J\a"s, "EveINJ: 1%TVictim[2J"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // Each case starts without a file, so kAdded is the right first answer and one record the
    // right final count.
    std::filesystem::remove(path);
    Account first;
    ASSERT_EQ(FindOrCreateAccount(opener, path, k.caller, &first), AccountStatus::kAdded);
    EXPECT_EQ(first.record.name, k.stored);
    first.record.balance = 10;
    ASSERT_EQ(RewriteAccount(opener, path, &first), AccountStatus::kFound);
    Account again;
    EXPECT_EQ(FindOrCreateAccount(opener, path, k.caller, &again), AccountStatus::kFound);
    EXPECT_EQ(again.record.balance, 10);
    EXPECT_EQ(ReadAccounts(path).size(), 1u);
  }
}

// A record stored before names lost their control characters is still the caller's:
// found under the name's one form, and stored in that form from then on.
TEST_F(AccountFileTest, ARecordStoredWithControlCharactersStaysTheCallers) {
  const std::string raw = "Eve\r\x01INJ: 1";
  WriteAccounts(path, {AccountNamed("Ann Other", 5, 5), AccountNamed(raw, 40, 90)});
  Account found;
  // The stored bytes differ from the name asked for, so the match depends on bringing the stored
  // name into the same form before comparing.
  ASSERT_EQ(FindOrCreateAccount(opener, path, shared::CallerName(raw), &found),
            AccountStatus::kFound);
  EXPECT_EQ(found.number, 1);
  EXPECT_EQ(found.record.balance, 40);
  EXPECT_EQ(found.record.name, "EveINJ: 1");

  // The rewrite has to recognise the old spelling too, or it would add a third record. The total
  // of 90 was not touched and must survive.
  found.record.balance = 15;
  ASSERT_EQ(RewriteAccount(opener, path, &found), AccountStatus::kFound);
  auto records = ReadAccounts(path);
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[1].name, "EveINJ: 1");
  EXPECT_EQ(records[1].balance, 15);
  EXPECT_EQ(records[1].total, 90);
}

}  // namespace
}  // namespace veldc::door
