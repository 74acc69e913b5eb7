// Sharing modes and region locks between real processes.

#include <gtest/gtest.h>

#include "platform/dos_error.h"
#include "platform/file.h"
#include "test_support.h"

namespace veldc::platform {
namespace {

using veldc::testing::RunInChild;
using veldc::testing::TempDir;

// Opens the file in a second process and returns the open's result code.
int OpenElsewhere(const std::string& path, OpenMode mode) {
  // The File lives only as long as the lambda, so the second process holds nothing by the time the
  // result is compared and one attempt cannot disturb the next.
  return RunInChild([&] {
    File f;
    return f.Open(path, mode);
  });
}

// Never creates, empties or appends, so the result depends on access and sharing alone.
constexpr OpenMode Mode(Access a, Share s) {
  return OpenMode{a, s, Create::kNo, false};
}

class SharingTest : public ::testing::Test {
 protected:
  void SetUp() override { veldc::testing::WriteFile(path, "0123456789"); }
  // Has to stay declared before path, whose initialiser uses it; members are set up in the order
  // of their declaration.
  TempDir dir;
  std::string path = dir / "SHARED.DAT";
};

TEST_F(SharingTest, DenyAllRefusesEveryOtherOpenUntilClosed) {
  File holder;
  // Held by the test process itself while every other open comes from a child.
  ASSERT_EQ(holder.Open(path, Mode(Access::kReadWrite, Share::kDenyAll)), 0);
  EXPECT_EQ(OpenElsewhere(path, Mode(Access::kRead, Share::kDenyNone)), kDosAccessDenied);
  EXPECT_EQ(OpenElsewhere(path, Mode(Access::kReadWrite, Share::kDenyNone)), kDosAccessDenied);
  EXPECT_EQ(OpenElsewhere(path, Mode(Access::kRead, Share::kDenyAll)), kDosAccessDenied);
  ASSERT_EQ(holder.Close(), 0);
  EXPECT_EQ(OpenElsewhere(path, Mode(Access::kRead, Share::kDenyNone)), 0);
  // Succeeds only because the child of the line before has ended and taken its open with it.
  EXPECT_EQ(OpenElsewhere(path, Mode(Access::kReadWrite, Share::kDenyAll)), 0);
}

TEST_F(SharingTest, DenyNoneOpensCoexist) {
  File first;
  ASSERT_EQ(first.Open(path, Mode(Access::kReadWrite, Share::kDenyNone)), 0);
  EXPECT_EQ(OpenElsewhere(path, Mode(Access::kReadWrite, Share::kDenyNone)), 0);
  EXPECT_EQ(OpenElsewhere(path, Mode(Access::kRead, Share::kDenyNone)), 0);
  // A later deny-all open meets the open one.
  EXPECT_EQ(OpenElsewhere(path, Mode(Access::kRead, Share::kDenyAll)), kDosAccessDenied);
}

// Two opens are checked both ways: the access of each against what the other denies. Deny-write
// therefore stops both modes that write and lets a plain reader in.
TEST_F(SharingTest, DenyWriteRefusesSecondWriterButNotReader) {
  File writer;
  ASSERT_EQ(writer.Open(path, Mode(Access::kReadWrite, Share::kDenyWrite)), 0);
  EXPECT_EQ(OpenElsewhere(path, Mode(Access::kReadWrite, Share::kDenyNone)), kDosAccessDenied);
  EXPECT_EQ(OpenElsewhere(path, Mode(Access::kWrite, Share::kDenyNone)), kDosAccessDenied);
  EXPECT_EQ(OpenElsewhere(path, Mode(Access::kRead, Share::kDenyNone)), 0);
  // A reader that itself denies writing meets the writer.
  EXPECT_EQ(OpenElsewhere(path, Mode(Access::kRead, Share::kDenyWrite)), kDosAccessDenied);
}

TEST_F(SharingTest, ModesTableAgainstAnOpenReader) {
  // A reader that denies nothing: what may open after it.
  struct Case {
    // The mode tried while the reader stays open. Deny-write passes, as the reader writes nothing;
    // deny-read and deny-all fail, as it reads.
    OpenMode second;
    int expected;
  } cases[] = {
      {Mode(Access::kRead, Share::kDenyNone), 0},
      {Mode(Access::kReadWrite, Share::kDenyNone), 0},
      {Mode(Access::kRead, Share::kDenyWrite), 0},
      {Mode(Access::kReadWrite, Share::kDenyWrite), 0},
      {Mode(Access::kRead, Share::kDenyRead), kDosAccessDenied},
      {Mode(Access::kReadWrite, Share::kDenyAll), kDosAccessDenied},
      {Mode(Access::kReadWrite, Share::kCompatibility), 0},
  };
  File reader;
  ASSERT_EQ(reader.Open(path, Mode(Access::kRead, Share::kDenyNone)), 0);
  for (const Case& c : cases) {
    EXPECT_EQ(OpenElsewhere(path, c.second), c.expected)
        << "access " << static_cast<int>(c.second.access) << " share "
        << static_cast<int>(c.second.share);
  }
}

TEST_F(SharingTest, SameProcessHandlesConflictLikeDosHandles) {
  File a, b;
  // Classic POSIX record locks never conflict within one process, so a clash between two handles
  // of the same program needs its own test apart from those with a child.
  ASSERT_EQ(a.Open(path, Mode(Access::kReadWrite, Share::kDenyAll)), 0);
  EXPECT_EQ(b.Open(path, Mode(Access::kRead, Share::kDenyNone)), kDosAccessDenied);
  a.Close();
  EXPECT_EQ(b.Open(path, Mode(Access::kRead, Share::kDenyNone)), 0);
}

TEST_F(SharingTest, RefusedTruncatingOpenLeavesTheFileAlone) {
  File holder;
  ASSERT_EQ(holder.Open(path, Mode(Access::kRead, Share::kDenyWrite)), 0);
  // The file may be emptied only after the sharing check has passed; truncating as part of the
  // open itself would destroy the ten bytes before the refusal.
  int rc = OpenElsewhere(path, {Access::kReadWrite, Share::kDenyNone, Create::kTruncate, false});
  EXPECT_EQ(rc, kDosAccessDenied);
  EXPECT_EQ(veldc::testing::ReadFile(path), "0123456789");
}

TEST_F(SharingTest, RegionLockConflictsAcrossProcessesAndGoesWithClose) {
  File holder;
  ASSERT_EQ(holder.Open(path, Mode(Access::kReadWrite, Share::kDenyNone)), 0);
  // Locks bytes 406 and 407 of a file that is only 10 bytes long: a region need not exist to be
  // locked.
  ASSERT_EQ(holder.LockRegion(406, 2), 0);
  auto lockElsewhere = [&](uint32_t offset, uint32_t length) {
    return RunInChild([&] {
      File f;
      int rc = f.Open(path, Mode(Access::kReadWrite, Share::kDenyNone));
      // Adding 100 keeps a failed open from being taken for the result of the lock.
      if (rc != 0) return 100 + rc;
      return f.LockRegion(offset, length);
    });
  };
  EXPECT_EQ(lockElsewhere(406, 1), kDosLockViolation);
  // 407 is the last held byte and 408 the first free one, so these calls pin down the end of the
  // region.
  EXPECT_EQ(lockElsewhere(407, 1), kDosLockViolation);
  EXPECT_EQ(lockElsewhere(408, 1), 0);  // beyond the held bytes
  EXPECT_EQ(lockElsewhere(0, 10), 0);   // the share locks never meet a region
  // No UnlockRegion comes first: closing the file has to release the region by itself.
  ASSERT_EQ(holder.Close(), 0);
  EXPECT_EQ(lockElsewhere(406, 2), 0);
}

TEST_F(SharingTest, UnlockAndRelock) {
  File a;
  ASSERT_EQ(a.Open(path, Mode(Access::kReadWrite, Share::kDenyNone)), 0);
  // Offset plus length is 0xFFFFFFFF, so the region reaches as high as it can without its end
  // passing 32 bits.
  ASSERT_EQ(a.LockRegion(0xFFFFFF00u, 0xFF), 0);                 // high 32-bit offsets work
  // POSIX would quietly merge an overlapping lock of the same process, so the refusal DOS programs
  // expect has to come from File's own record of its regions.
  EXPECT_EQ(a.LockRegion(0xFFFFFF10u, 1), kDosLockViolation);    // overlaps its own lock
  // The start is right but the length is not: a region is released only as a whole, and the unlock
  // that follows shows that this attempt left it in place.
  EXPECT_EQ(a.UnlockRegion(0xFFFFFF00u, 1), kDosLockViolation);  // not a held region
  EXPECT_EQ(a.UnlockRegion(0xFFFFFF00u, 0xFF), 0);
  // A lock taken by another process shows that the bytes were freed in the system and not just
  // forgotten by a.
  int rc = RunInChild([&] {
    File f;
    f.Open(path, Mode(Access::kReadWrite, Share::kDenyNone));
    return f.LockRegion(0xFFFFFF00u, 0xFF);
  });
  EXPECT_EQ(rc, 0);
}

}  // namespace
}  // namespace veldc::platform
