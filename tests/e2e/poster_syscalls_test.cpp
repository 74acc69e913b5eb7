// The system calls of posting into a Hudson base: per message (a run posting two text
// files against a run posting one), and the lookups of a run, which stay the same when
// the base lies ten directories deeper.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "test_support.h"
#include "test_tools.h"

namespace veldc {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

const std::vector<std::string> kWrites = {"write", "pwrite64", "writev", "fsync", "fdatasync"};

struct Counts {
  int64_t calls = -1;    // besides the writes and syncs
  int64_t lookups = -1;  // names looked up, files and directories opened
};

// Runs the poster with `args` in `work` under strace.
Counts RunPoster(const std::string& work, const std::vector<std::string>& args) {
  const std::string summary = work + "/strace.txt";
  testing::ProcessOptions options;
  options.workingDirectory = work;
  std::vector<std::string> argv = {testing::BinPath("vdcimprt")};
  argv.insert(argv.end(), args.begin(), args.end());
  testing::ProcessResult r =
      testing::RunProcess(testing::CountingSystemCalls(summary, argv), "", options);
  EXPECT_EQ(r.exitStatus, 0) << r.output << r.errors;
  return {testing::SystemCallsIn(summary, kWrites),
          testing::NamedSystemCallsIn(summary, testing::LookupSystemCalls())};
}

// Posts the text files in `work` into the base at `base`.
Counts Post(const std::string& work, const std::string& base,
            const std::vector<std::string>& files) {
  for (const std::string& name : files) testing::WriteFile(work + "/" + name, "text\r\n");
  return RunPoster(work, {"-AH001" + base + "/", "*.TMP"});
}

TEST(PosterSyscallsTest, LookupsDoNotGrowWithTheDepthOfTheBase) {
  VELDC_NEED_TOOL("strace");
  TempDir dir;
  struct Layout {
    std::string work, base;
  } layouts[] = {{dir / "a", dir / "a/msg"}, {dir / "b", dir / "b/1/2/3/4/5/6/7/8/9/10/msg"}};
  Counts one[2], two[2];
  for (int i = 0; i < 2; ++i) {
    fs::create_directories(layouts[i].base);
    Post(layouts[i].work, layouts[i].base, {"A.TMP"});  // the base is made
    one[i] = Post(layouts[i].work, layouts[i].base, {"A.TMP"});
    two[i] = Post(layouts[i].work, layouts[i].base, {"A.TMP", "B.TMP"});
  }
  // The process's start and end alone: a run that only tells its version.
  const Counts start = RunPoster(layouts[0].work, {"--version"});
  std::printf(
      "poster: %lld system calls besides writes for one message (%lld beyond a run that only "
      "tells its version), %lld for each more\n",
      static_cast<long long>(one[0].calls), static_cast<long long>(one[0].calls - start.calls),
      static_cast<long long>(two[0].calls - one[0].calls));
  ASSERT_GT(one[0].lookups, 0);
  EXPECT_EQ(one[1].lookups, one[0].lookups);
  EXPECT_EQ(two[1].lookups, two[0].lookups);
}

}  // namespace
}  // namespace veldc
