// The retrying file helpers against a real conflicting open or lock. The wait between
// attempts goes through the settings' hook, so the tests count waits instead of sleeping.

#include <gtest/gtest.h>

#include <functional>

#include "platform/dos_error.h"
#include "platform/file.h"
#include "poster/dos_file.h"
#include "poster/settings.h"
#include "test_support.h"

namespace veldc::poster {
namespace {

using testing::TempDir;

// Counts the waits and runs `onWait` with the number of the wait.
class CountedWaits {
 public:
  // The hook is installed before onWait_ is built, so no wait may happen during construction.
  // scoped_ cannot be copied or moved, which keeps the captured pointer valid.
  explicit CountedWaits(std::function<void(int)> onWait = {})
      : scoped_(Make(this)), onWait_(std::move(onWait)) {}
  int waits() const { return waits_; }
  int lastDelay() const { return lastDelay_; }

 private:
  // Changes nothing but the hook, so the default 150 attempts and 100 ms stay in force.
  static PosterSettings Make(CountedWaits* self) {
    PosterSettings s;
    s.wait = [self](int ms) {
      // Counts before the callback runs, so the first wait is number 1.
      ++self->waits_;
      self->lastDelay_ = ms;
      if (self->onWait_) self->onWait_(self->waits_);
    };
    return s;
  }
  ScopedPosterSettings scoped_;
  std::function<void(int)> onWait_;
  int waits_ = 0;
  int lastDelay_ = 0;
};

class RetryTest : public ::testing::Test {
 protected:
  void SetUp() override { testing::WriteFile(path, std::string(500, 'x')); }
  // Prepares the file without opening it; the test still has to call one of the retrying open
  // helpers.
  DosFile OpenDosFile(uint8_t mode) {
    DosFile f;
    AssignFile(f, path);
    f.SetOpenMode(mode);
    return f;
  }
  TempDir dir;
  // Must stay below dir, which its initialiser uses.
  std::string path = dir / "msginfo.bbs";
};

TEST_F(RetryTest, LockWithRetryGivesUpWith33AfterAllAttemptsWaitingBetweenThem) {
  platform::File holder;
  ASSERT_EQ(holder.Open(path, platform::OpenModeFromDos(0x42)), 0);
  // One held byte is enough to refuse the two-byte region 406 to 407 below.
  ASSERT_EQ(holder.LockRegion(406, 1), 0);
  CountedWaits waits;
  DosFile f = OpenDosFile(0x42);
  ASSERT_TRUE(ResetWithRetry(f, 1));
  EXPECT_EQ(LockWithRetry(f, 406, 2), platform::kDosLockViolation);
  EXPECT_EQ(LastError(), platform::kDosLockViolation);
  EXPECT_EQ(waits.waits(), RetryCount() - 1);  // 150 attempts, a wait between each two
  EXPECT_EQ(waits.lastDelay(), 100);
}

TEST_F(RetryTest, LockWithRetryTakesTheLockOnceTheHolderLetsGo) {
  platform::File holder;
  ASSERT_EQ(holder.Open(path, platform::OpenModeFromDos(0x42)), 0);
  ASSERT_EQ(holder.LockRegion(407, 1), 0);
  // The holder lets go during the third wait, so the fourth attempt gets the lock and three waits
  // are counted.
  CountedWaits waits([&](int n) {
    if (n == 3) holder.UnlockRegion(407, 1);
  });
  DosFile f = OpenDosFile(0x42);
  ASSERT_TRUE(ResetWithRetry(f, 1));
  EXPECT_EQ(LockWithRetry(f, 406, 2), 0);
  EXPECT_EQ(waits.waits(), 3);
  // Now the poster holds both bytes: the holder can take neither.
  EXPECT_EQ(holder.LockRegion(406, 1), platform::kDosLockViolation);
  EXPECT_EQ(holder.LockRegion(407, 1), platform::kDosLockViolation);
  EXPECT_EQ(UnlockRegion(f, 406, 2), 0);
  EXPECT_EQ(holder.LockRegion(407, 1), 0);
}

TEST_F(RetryTest, ResetWithRetryWaitsWhileAccessIsDenied) {
  platform::File holder;
  // Denies all sharing, so the open itself fails here and not a later lock.
  ASSERT_EQ(holder.Open(path, {platform::Access::kRead, platform::Share::kDenyAll}), 0);
  {
    // The inner block restores the settings before the second CountedWaits installs its own hook;
    // each counter starts from 0.
    CountedWaits waits;
    DosFile f = OpenDosFile(0x42);
    EXPECT_FALSE(ResetWithRetry(f, 1));
    EXPECT_EQ(LastError(), platform::kDosAccessDenied);
    EXPECT_EQ(waits.waits(), RetryCount() - 1);
  }
  // Closed during the second wait, so the third attempt opens the file.
  CountedWaits waits([&](int n) {
    if (n == 2) holder.Close();
  });
  DosFile f = OpenDosFile(0x42);
  EXPECT_TRUE(ResetWithRetry(f, 1));
  // Success clears the error that the denied attempts left.
  EXPECT_EQ(LastError(), 0);
  EXPECT_EQ(waits.waits(), 2);
}

TEST_F(RetryTest, OtherFailuresAreNotRetried) {
  CountedWaits waits;
  DosFile f;
  AssignFile(f, dir / "missing.bbs");
  EXPECT_FALSE(ResetWithRetry(f, 1));
  EXPECT_EQ(LastError(), platform::kDosFileNotFound);
  // Zero waits mean a single attempt: a missing file is not treated as a passing conflict.
  EXPECT_EQ(waits.waits(), 0);
}

TEST_F(RetryTest, RecordsAreReadAndWrittenWhole) {
  DosFile f = OpenDosFile(0x42);
  // With a record size of 3, the seeks and counts below are in records, not bytes.
  ASSERT_TRUE(ResetWithRetry(f, 3));
  uint32_t records = 0;
  ASSERT_TRUE(RecordCount(f, &records));
  EXPECT_EQ(records, 166u);  // 500 bytes of 3-byte records
  uint8_t buf[9];
  // Record 166 starts at byte 498, behind the last whole record.
  ASSERT_TRUE(SeekRecord(f, 166));
  size_t got = 0;
  EXPECT_TRUE(ReadWithRetry(f, buf, 3, &got));
  EXPECT_EQ(got, 0u);  // 2 bytes left: no whole record
  // From byte 492 there are 8 bytes left, two whole records where three are asked for.
  ASSERT_TRUE(SeekRecord(f, 164));
  EXPECT_FALSE(ReadWithRetry(f, buf, 3));  // without a count a short read is a failure
  EXPECT_EQ(LastError(), kShortRead);

  const uint8_t rec[3] = {'a', 'b', 'c'};
  ASSERT_TRUE(SeekEnd(f, &records));
  ASSERT_TRUE(WriteWithRetry(f, rec, 1));
  // Cuts the file to two records, 6 bytes, so the record just written goes too.
  ASSERT_TRUE(TruncateRecords(f, 2));
  ASSERT_TRUE(CloseFile(f));
  EXPECT_EQ(testing::ReadFile(path), "xxxxxx");
  // CloseFile ended the use of f, so the read fails for that reason and not for lack of data.
  EXPECT_FALSE(ReadWithRetry(f, buf, 1));
  EXPECT_EQ(LastError(), kFileNotOpen);
}

TEST_F(RetryTest, OpenOrCreateNeverEmptiesAndRewriteDoes) {
  DosFile f = OpenDosFile(0x42);
  ASSERT_TRUE(OpenOrCreateWithRetry(f, 1));
  ASSERT_TRUE(CloseFile(f));
  EXPECT_EQ(testing::ReadFile(path).size(), 500u);
  // Same file and same record size as above, but this open discards the 500 bytes.
  ASSERT_TRUE(RewriteWithRetry(f, 1));
  ASSERT_TRUE(CloseFile(f));
  EXPECT_EQ(testing::ReadFile(path).size(), 0u);

  // With no file there yet, OpenOrCreateWithRetry takes its other path and creates one.
  DosFile created;
  AssignFile(created, dir / "new.bbs");
  ASSERT_TRUE(OpenOrCreateWithRetry(created, 1));
  EXPECT_TRUE(testing::Exists(dir / "new.bbs"));
}

}  // namespace
}  // namespace veldc::poster
