// Compacting VELDCHIT.USR killed at every step: the account file is always there and
// holds the old records or the new ones, and the next compaction finishes the job.
// The compaction runs in this test program started again under strace, which kills it
// on entering the nth call of one system call.

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "platform/dos_error.h"
#include "setup/account_store.h"
#include "test_support.h"
#include "test_tools.h"

namespace veldc::setup {
namespace {

using shared::AccountRecord;
using veldc::testing::ReadFile;
using veldc::testing::TempDir;
using veldc::testing::WriteFile;

constexpr const char* kChildVariable = "VELDC_COMPACT_ACCOUNTS";

std::string Records(int n, bool withMarks) {
  std::string bytes;
  for (int i = 0; i < n; ++i) {
    AccountRecord r;
    r.name = "Caller " + std::to_string(i);
    r.balance = 10 * i;
    r.total = 10 * i;
    r.deleteMark = withMarks && (i == 1 || i == 3) ? 1 : 0;
    auto image = r.Encode();
    bytes.append(reinterpret_cast<const char*>(image.data()), image.size());
  }
  return bytes;
}

// The new file: records 0, 2 and 4 of the old one.
std::string Compacted() {
  const std::string all = Records(5, false);
  const size_t n = AccountRecord::kSize;
  return all.substr(0, n) + all.substr(2 * n, n) + all.substr(4 * n, n);
}

// The body the killed runs execute on the file they name, printing the result; an
// ordinary test run compacts a file of its own.
TEST(AccountCompactionChild, Compact) {
  const char* path = std::getenv(kChildVariable);
  TempDir own;
  if (path == nullptr) WriteFile(own / "VELDCHIT.USR", Records(5, true));
  AccountStore store(path != nullptr ? path : own / "VELDCHIT.USR", 1000);
  const CompactResult r = store.Compact(true);
  std::printf("compacted: error %d sync %d kept %d dropped %d removed %zu\n", r.error, r.syncError,
              r.kept, r.dropped, r.removed.size());
  EXPECT_EQ(r.error, 0);
  if (path == nullptr) {
    EXPECT_EQ(ReadFile(own / "VELDCHIT.USR"), Compacted());
  }
}

TEST(AccountCompactionKillTest, AKillAtAnyStepLeavesTheOldFileOrTheNewOne) {
  VELDC_NEED_TOOL("strace");
  const std::string self = std::filesystem::read_symlink("/proc/self/exe");
  TempDir dir;
  const std::string users = dir / "VELDCHIT.USR";
  const std::string old = Records(5, true);
  veldc::testing::ProcessOptions options;
  options.setEnv[kChildVariable] = users;
  options.timeout = std::chrono::milliseconds(60000);
  // The leak checker cannot work in a traced program.
  options.setEnv["ASAN_OPTIONS"] = "detect_leaks=0";

  for (const char* call : {"openat", "write", "fsync", "close", "rename"}) {
    bool finished = false;
    for (int nth = 1; nth <= 400 && !finished; ++nth) {
      WriteFile(users, old);
      std::filesystem::remove(dir / "USER.TMP");
      const veldc::testing::ProcessResult r = veldc::testing::RunProcess(
          veldc::testing::WithFault({call, nth},
                                    {self, "--gtest_filter=AccountCompactionChild.Compact"}),
          "", options);
      ASSERT_FALSE(r.timedOut) << call << " " << nth;
      finished = r.signal != SIGKILL;
      const std::string now = ReadFile(users);
      if (finished) {
        ASSERT_EQ(r.exitStatus, 0) << call << " " << nth << r.output << r.errors;
        EXPECT_EQ(now, Compacted()) << call << " " << nth;
        continue;
      }
      ASSERT_TRUE(std::filesystem::exists(users)) << call << " " << nth;
      EXPECT_TRUE(now == old || now == Compacted()) << call << " killed at call " << nth;
      // The next compaction (a setup started again) ends with the new file.
      AccountStore again(users, 1000);
      if (now == old) {
        ASSERT_EQ(again.Compact(true).error, 0) << call << " " << nth;
      }
      EXPECT_EQ(ReadFile(users), Compacted()) << call << " " << nth;
    }
    EXPECT_TRUE(finished) << call;
  }
}

// The new file took the name but the directory did not reach the disk: the accounts
// are rewritten (the removed ones must reach the ledger), and the failure is told.
TEST(AccountCompactionKillTest, ADirectoryNotPutOnDiskStillLeavesTheCompactedFile) {
  VELDC_NEED_TOOL("strace");
  const std::string self = std::filesystem::read_symlink("/proc/self/exe");
  TempDir dir;
  const std::string users = dir / "VELDCHIT.USR";
  WriteFile(users, Records(5, true));
  veldc::testing::ProcessOptions options;
  options.setEnv[kChildVariable] = users;
  options.setEnv["ASAN_OPTIONS"] = "detect_leaks=0";
  veldc::testing::Fault fault{"fsync", 1, "ENOSPC"};
  fault.paths = {dir.str()};
  const veldc::testing::ProcessResult r = veldc::testing::RunProcess(
      veldc::testing::WithFault(fault, {self, "--gtest_filter=AccountCompactionChild.Compact"}), "",
      options);
  ASSERT_EQ(r.exitStatus, 0) << r.output << r.errors;
  EXPECT_NE(r.output.find("compacted: error 0 sync " + std::to_string(platform::kDosDiskFull) +
                          " kept 3 dropped 2 removed 2\n"),
            std::string::npos)
      << r.output;
  EXPECT_EQ(ReadFile(users), Compacted());
  EXPECT_FALSE(std::filesystem::exists(dir / "USER.TMP"));
}

}  // namespace
}  // namespace veldc::setup
