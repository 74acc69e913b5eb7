/*
 * Checks the account file at byte level: a test writes encoded records into its own temporary
 * directory, runs store calls on them, and compares the file or the returned values with what it
 * builds itself. Record numbers passed to the store count from 0, and an error value of 0 means
 * success. The last test uses a child process as the door, with a marker file that fixes which
 * side gets the account file first.
 */
#include "setup/account_store.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/clock.h"
#include "platform/dos_error.h"
#include "test_support.h"

namespace veldc::setup {
namespace {

using shared::AccountRecord;
using veldc::testing::Exists;
using veldc::testing::ReadFile;
using veldc::testing::TempDir;
using veldc::testing::WriteFile;

// The total is twice the balance, so the two fields differ for a nonzero balance and a mix-up
// shows in the bytes.
AccountRecord Account(const std::string& name, int32_t balance, uint16_t mark = 0) {
  AccountRecord r;
  r.name = name;
  r.balance = balance;
  r.total = balance * 2;
  r.deleteMark = mark;
  return r;
}

std::string Records(const std::vector<AccountRecord>& records) {
  std::string bytes;
  for (const AccountRecord& r : records) {
    auto image = r.Encode();
    bytes.append(reinterpret_cast<const char*>(image.data()), image.size());
  }
  return bytes;
}

std::vector<AccountRecord> Six() {
  std::vector<AccountRecord> six;
  for (int i = 1; i <= 6; ++i) six.push_back(Account("Caller " + std::to_string(i), i * 10));
  return six;
}

TEST(AccountStoreTest, CompactionDropsMarkedRecordsOrClearsTheMarks) {
  for (bool drop : {true, false}) {
    TempDir dir;
    WriteFile(dir / "VELDCHIT.USR", Records(Six()));
    AccountStore store(dir / "VELDCHIT.USR");
    AccountRecord stored;
    ASSERT_EQ(store.ToggleMark(1, &stored), 0);
    EXPECT_EQ(stored.deleteMark, 1);
    ASSERT_EQ(store.ToggleMark(4, &stored), 0);
    EXPECT_TRUE(store.AnyMarked());
    CompactResult result = store.Compact(drop);
    ASSERT_EQ(result.error, 0);
    std::vector<AccountRecord> expected = Six();
    if (drop) {
      // Index 4 goes before index 1; the other way round, the first erase would shift Caller 5
      // down to index 3 and the second would remove Caller 6. What remains is Callers 1, 3, 4 and
      // 6.
      expected.erase(expected.begin() + 4);
      expected.erase(expected.begin() + 1);
    }
    EXPECT_EQ(ReadFile(dir / "VELDCHIT.USR"), Records(expected)) << drop;
    EXPECT_EQ(result.kept, drop ? 4 : 6);
    EXPECT_EQ(result.dropped, drop ? 2 : 0);
    EXPECT_FALSE(Exists(dir / "USER.TMP"));
    EXPECT_FALSE(store.AnyMarked());
  }
}

TEST(AccountStoreTest, UserTmpThatCannotBeWrittenLeavesTheAccountsAlone) {
  TempDir dir;
  std::vector<AccountRecord> six = Six();
  six[2].deleteMark = 1;
  WriteFile(dir / "VELDCHIT.USR", Records(six));
  std::filesystem::create_directory(dir / "USER.TMP");  // in the way
  AccountStore store(dir / "VELDCHIT.USR");
  CompactResult result = store.Compact(true);
  EXPECT_EQ(result.error, platform::kDosAccessDenied);
  EXPECT_EQ(result.failedFile, dir / "USER.TMP");
  // The mark on record 2 is part of the compared bytes, so a failed compaction must neither drop
  // the record nor clear its mark.
  EXPECT_EQ(ReadFile(dir / "VELDCHIT.USR"), Records(six));
}

TEST(AccountStoreTest, EditKeepsWhatADoorWroteMeanwhile) {
  TempDir dir;
  WriteFile(dir / "VELDCHIT.USR", Records(Six()));
  AccountStore store(dir / "VELDCHIT.USR");
  AccountRecord before;
  ASSERT_EQ(store.Read(2, &before), 0);
  AccountRecord after = before;
  after.name = "Caller Three";
  // A door credits the caller while the sysop has the form open.
  std::vector<AccountRecord> meanwhile = Six();
  meanwhile[2].balance = 55;
  WriteFile(dir / "VELDCHIT.USR", Records(meanwhile));
  AccountRecord previous, stored;
  // The edit is what differs between before and after: the name does, while the balance is 30 in
  // both, so the 55 on disk has to survive.
  ASSERT_EQ(store.Update(2, before, after, &previous, &stored), 0);
  EXPECT_EQ(previous.balance, 55);  // what the door left is what the edit changed
  EXPECT_EQ(stored.name, "Caller Three");
  EXPECT_EQ(stored.balance, 55);
  after.balance = 7;  // a balance the sysop typed wins
  // The copy in before still holds 30, so 7 now counts as an edit and replaces the 55. The name
  // returned in previous shows that the first update reached the file.
  ASSERT_EQ(store.Update(2, before, after, &previous, &stored), 0);
  EXPECT_EQ(previous.name, "Caller Three");
  EXPECT_EQ(previous.balance, 55);
  EXPECT_EQ(stored.balance, 7);

  int32_t index = 0, count = 0;
  ASSERT_EQ(store.Append(Account("New Caller", 0), &index, &count), 0);
  EXPECT_EQ(index, 6);
  EXPECT_EQ(count, 7);
  std::vector<AccountRecord> page;
  ASSERT_EQ(store.ReadPage(5, 15, &page, &count), 0);
  ASSERT_EQ(page.size(), 2u);
  EXPECT_EQ(page[1].name, "New Caller");
}

TEST(AccountStoreTest, MissingFileIsCreatedEmpty) {
  TempDir dir;
  AccountStore store(dir / "VELDCHIT.USR");
  int32_t count = -1;
  ASSERT_EQ(store.Count(&count), 0);
  EXPECT_EQ(count, 0);
  EXPECT_TRUE(Exists(dir / "VELDCHIT.USR"));
  // Six records take 276 bytes and the tail brings the file to 280; that is still 6 whole records
  // of 46, so the torn end is not counted.
  WriteFile(dir / "VELDCHIT.USR", Records(Six()) + "torn");
  ASSERT_EQ(store.Count(&count), 0);
  EXPECT_EQ(count, 6);
}

// A door holding the file while the compaction starts: the compaction waits for it and
// reads the file again, so the door's change is in the new file.
TEST(AccountStoreTest, CompactionWaitsForADoorAndKeepsItsChange) {
  TempDir dir;
  std::vector<AccountRecord> six = Six();
  six[0].deleteMark = 1;
  WriteFile(dir / "VELDCHIT.USR", Records(six));
  const std::string ready = dir / "held";
  int pid = veldc::testing::StartInChild([&] {
    platform::File f;
    if (f.Open(dir / "VELDCHIT.USR", {platform::Access::kReadWrite, platform::Share::kDenyAll}) !=
        0)
      return 1;
    // Made only after the deny-all open succeeded, so the parent starts its compaction while the
    // file is held.
    WriteFile(ready, "");
    platform::SleepMs(300);
    AccountRecord credited = six[5];
    credited.balance = 1000;
    auto image = credited.Encode();
    if (f.Seek(5 * 46) != 0 || f.Write(image.data(), image.size()) != 0) return 2;
    return 0;
  });
  ASSERT_GT(pid, 0);
  while (!Exists(ready)) platform::SleepMs(5);
  AccountStore store(dir / "VELDCHIT.USR");
  CompactResult result = store.Compact(true);
  EXPECT_EQ(veldc::testing::WaitForChild(pid), 0);
  ASSERT_EQ(result.error, 0);
  std::vector<AccountRecord> expected(six.begin() + 1, six.end());
  // Dropping record 0 moves the credited record from index 5 to index 4.
  expected[4].balance = 1000;
  EXPECT_EQ(ReadFile(dir / "VELDCHIT.USR"), Records(expected));
}

}  // namespace
}  // namespace veldc::setup
