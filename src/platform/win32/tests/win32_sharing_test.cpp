// Sharing modes and region locks between two real processes on Windows.

#include <gtest/gtest.h>

#include "platform/dos_error.h"
#include "platform/file.h"
#include "test_support.h"

// Last: windows.h would rename the platform layer's ReplaceFile to its own macro.
#include <windows.h>
#undef ReplaceFile

namespace veldc::platform {
namespace {

using veldc::testing::TempDir;

std::string Probe() {
  return std::string(VELDC_TEST_DIR) + "/veldc_platform_probe.exe";
}

// The exit status of the probe run with the arguments.
int Elsewhere(const std::vector<std::string>& args) {
  std::vector<std::string> argv{Probe()};
  argv.insert(argv.end(), args.begin(), args.end());
  return veldc::testing::RunProcess(argv, "").exitStatus;
}

OpenMode Mode(Access a, Share s) {
  return OpenMode{a, s, Create::kNo, false};
}

class Win32SharingTest : public ::testing::Test {
 protected:
  void SetUp() override { veldc::testing::WriteFile(path, "0123456789"); }
  TempDir dir;
  std::string path = dir / "SHARED.DAT";
};

TEST_F(Win32SharingTest, EachModeAgainstTheOpenOfAnotherProcess) {
  struct Case {
    Access heldAccess;
    Share heldShare;
    std::string access, share;  // the second open, in the probe's words
    int expected;
  } cases[] = {
      {Access::kReadWrite, Share::kDenyAll, "r", "none", kDosAccessDenied},
      {Access::kReadWrite, Share::kDenyAll, "r", "all", kDosAccessDenied},
      {Access::kReadWrite, Share::kDenyNone, "rw", "none", 0},
      {Access::kReadWrite, Share::kDenyNone, "r", "all", kDosAccessDenied},
      {Access::kReadWrite, Share::kDenyWrite, "rw", "none", kDosAccessDenied},
      {Access::kReadWrite, Share::kDenyWrite, "w", "none", kDosAccessDenied},
      {Access::kReadWrite, Share::kDenyWrite, "r", "none", 0},
      {Access::kReadWrite, Share::kDenyWrite, "r", "write", kDosAccessDenied},
      {Access::kRead, Share::kDenyNone, "r", "write", 0},
      {Access::kRead, Share::kDenyNone, "rw", "write", 0},
      {Access::kRead, Share::kDenyNone, "r", "read", kDosAccessDenied},
      {Access::kRead, Share::kDenyNone, "rw", "all", kDosAccessDenied},
      {Access::kRead, Share::kDenyRead, "r", "none", kDosAccessDenied},
      {Access::kRead, Share::kDenyRead, "w", "c", 0},
  };
  for (const Case& c : cases) {
    File held;
    ASSERT_EQ(held.Open(path, Mode(c.heldAccess, c.heldShare)), 0);
    EXPECT_EQ(Elsewhere({"open", path, c.access, c.share}), c.expected)
        << "held " << static_cast<int>(c.heldAccess) << "/" << static_cast<int>(c.heldShare)
        << " then " << c.access << "/" << c.share;
  }
  // Once the holder has closed, everything opens.
  EXPECT_EQ(Elsewhere({"open", path, "rw", "all"}), 0);
}

TEST_F(Win32SharingTest, ARefusedOpenSaysWhyAndATruncatingOneLeavesTheFileAlone) {
  File holder;
  ASSERT_EQ(holder.Open(path, Mode(Access::kRead, Share::kDenyWrite)), 0);
  File second;
  EXPECT_EQ(second.Open(path, Mode(Access::kReadWrite, Share::kDenyNone)), kDosAccessDenied);
  EXPECT_EQ(second.LastDenial(), Denial::kSharing);
  EXPECT_EQ(Elsewhere({"open", path, "rw", "none", "truncate"}), kDosAccessDenied);
  EXPECT_EQ(veldc::testing::ReadFile(path), "0123456789");
}

TEST_F(Win32SharingTest, RegionLocksConflictAcrossProcessesAndGoWithClose) {
  File holder;
  ASSERT_EQ(holder.Open(path, Mode(Access::kReadWrite, Share::kDenyNone)), 0);
  ASSERT_EQ(holder.LockRegion(406, 2), 0);
  EXPECT_EQ(holder.LockRegion(407, 1), kDosLockViolation);  // overlaps its own
  EXPECT_EQ(Elsewhere({"lock", path, "rw", "none", "406", "1"}), kDosLockViolation);
  EXPECT_EQ(Elsewhere({"lock", path, "rw", "none", "407", "1"}), kDosLockViolation);
  EXPECT_EQ(Elsewhere({"lock", path, "rw", "none", "408", "1"}), 0);
  EXPECT_EQ(Elsewhere({"lock", path, "rw", "none", "0xFFFFFF00", "255"}), 0);
  EXPECT_EQ(holder.UnlockRegion(406, 1), kDosLockViolation);  // not a held region
  ASSERT_EQ(holder.Close(), 0);
  EXPECT_EQ(Elsewhere({"lock", path, "rw", "none", "406", "2"}), 0);
}

// Another process holds the file open for writing with a region locked: this one and a
// third are refused a deny-write open and the region until it exits, or is killed.
TEST_F(Win32SharingTest, AWriterInAnotherProcessHoldsItsOpenAndLockUntilItEndsOrDies) {
  for (const bool killed : {false, true}) {
    SCOPED_TRACE(killed ? "killed" : "exits");
    veldc::testing::Conversation holder({Probe(), "hold", path, "rw", "none", "406", "2"});
    ASSERT_TRUE(holder.WaitFor("held")) << holder.errors();
    File reader;
    EXPECT_EQ(reader.Open(path, Mode(Access::kRead, Share::kDenyWrite)), kDosAccessDenied);
    EXPECT_EQ(reader.LastDenial(), Denial::kSharing);
    EXPECT_EQ(Elsewhere({"open", path, "r", "write"}), kDosAccessDenied);
    File writer;
    ASSERT_EQ(writer.Open(path, Mode(Access::kReadWrite, Share::kDenyNone)), 0);
    EXPECT_EQ(writer.LockRegion(407, 1), kDosLockViolation);
    EXPECT_EQ(Elsewhere({"lock", path, "rw", "none", "406", "1"}), kDosLockViolation);
    EXPECT_EQ(writer.LockRegion(408, 1), 0);
    EXPECT_EQ(writer.UnlockRegion(408, 1), 0);

    if (killed) {
      HANDLE p = OpenProcess(PROCESS_TERMINATE, FALSE, static_cast<DWORD>(holder.pid()));
      ASSERT_NE(p, nullptr);
      EXPECT_NE(TerminateProcess(p, 9), 0);
      CloseHandle(p);
      EXPECT_EQ(holder.Wait(), 9);
    } else {
      holder.CloseInput();
      EXPECT_EQ(holder.Wait(), 0);
    }
    EXPECT_EQ(writer.LockRegion(406, 2), 0);
    EXPECT_EQ(Elsewhere({"lock", path, "rw", "none", "406", "1"}), kDosLockViolation);
    ASSERT_EQ(writer.Close(), 0);
    EXPECT_EQ(reader.Open(path, Mode(Access::kRead, Share::kDenyWrite)), 0);
  }
}

// The drop file held while its new form takes its place: where the host cannot rename
// over an open file the hold is given up for it, and another program's open still
// stops it.
TEST_F(Win32SharingTest, AHeldFileIsReplacedButNotOneAnotherProcessHolds) {
  File held;
  ASSERT_EQ(held.Open(path, Mode(Access::kReadWrite, Share::kDenyWrite)), 0);
  veldc::testing::WriteFile(dir / "NEW.TMP", "new");
  const Replacement done = ReplaceHeldFile(dir / "NEW.TMP", path, &held);
  EXPECT_TRUE(done.replaced);
  EXPECT_EQ(done.error, 0);
  EXPECT_EQ(veldc::testing::ReadFile(path), "new");
  held.Close();

  veldc::testing::Conversation other({Probe(), "hold", path, "r", "none"});
  ASSERT_TRUE(other.WaitFor("held")) << other.errors();
  ASSERT_EQ(held.Open(path, Mode(Access::kReadWrite, Share::kDenyWrite)), 0);
  veldc::testing::WriteFile(dir / "NEWER.TMP", "newer");
  const Replacement refused = ReplaceHeldFile(dir / "NEWER.TMP", path, &held);
  if (!refused.replaced) {
    // Wine: no rename over a file another program has open.
    EXPECT_EQ(refused.error, kDosAccessDenied);
    EXPECT_EQ(veldc::testing::ReadFile(path), "new");
  } else {
    EXPECT_EQ(veldc::testing::ReadFile(path), "newer");
  }
  other.CloseInput();
  EXPECT_EQ(other.Wait(), 0);
}

}  // namespace
}  // namespace veldc::platform
