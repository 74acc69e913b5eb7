// The system calls of posting into a Hudson base: per message (a run posting two text
// files against a run posting one), and the lookups of a run, which stay the same when
// the base lies ten directories deeper. A run into a *.MSG directory reads the
// directory once, however many files it posts.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <sstream>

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

// How often a poster run of `pattern` in `work` opened the directory `area` to read it.
int DirectoryReadsOf(const std::string& work, const std::string& pattern, const std::string& area) {
  const std::string trace = work + "/opens.txt";
  testing::ProcessOptions options;
  options.workingDirectory = work;
  options.setEnv["XDG_CACHE_HOME"] = work + "/../cache";
  testing::ProcessResult r = testing::RunProcess(
      {"strace", "-f", "-E", testing::UntracedLeakCheck(), "-e", "trace=openat", "-o", trace,
       testing::BinPath("vdcimprt"), pattern, "-AF" + area + "/", "-TJohn_Caller", "-SNotice"},
      "", options);
  EXPECT_EQ(r.exitStatus, 0) << r.output << r.errors;
  int reads = 0;
  std::istringstream lines(testing::ReadFile(trace));
  for (std::string line; std::getline(lines, line);) {
    if (line.find("\"" + area + "/\"") != std::string::npos &&
        line.find("O_DIRECTORY") != std::string::npos && line.find("= -1") == std::string::npos)
      ++reads;
  }
  return reads;
}

TEST(PosterSyscallsTest, AWildcardRunReadsAMessageDirectoryOnce) {
  VELDC_NEED_TOOL("strace");
  TempDir dir;
  const std::string area = dir / "net";
  fs::create_directories(area);
  for (int n = 2; n <= 300; ++n) testing::WriteFile(area + "/" + std::to_string(n) + ".msg", "");
  fs::create_directories(dir / "cache");
  // The second run finds the directory as the first one left it, so the number the
  // first one recorded stands without a listing.
  for (auto [files, reads] : {std::pair{1, 1}, std::pair{40, 0}}) {
    const std::string work = dir / ("work" + std::to_string(files));
    fs::create_directories(work);
    for (int i = 0; i < files; ++i)
      testing::WriteFile(work + "/N" + std::to_string(i) + ".TMP", "text\r\n");
    EXPECT_EQ(DirectoryReadsOf(work, "*.TMP", area), reads) << files << " files";
    EXPECT_TRUE(fs::is_empty(work) ||
                fs::directory_iterator(work)->path().filename() == "opens.txt");
  }
  // Every file became the next number after what was there.
  EXPECT_TRUE(testing::Exists(area + "/341.msg"));
  EXPECT_FALSE(testing::Exists(area + "/342.msg"));
}

}  // namespace
}  // namespace veldc
