// The poster as a whole program posting into *.MSG directories: one post into a
// directory of 10 000 messages against the same post into one of 10 (the counter
// per_small, the median of the large posts over the median of the small ones, taken in
// turn in the same process), and a wildcard run of 10 000 text files into one directory
// (the counter run_seconds). A run looks at the directory at most once, however many
// files it posts, and not at all when it finds the directory as the last post left it:
// the case "after_own_post". In "after_other_change" another program removes a message
// between the posts, so every post lists the directory.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using veldc::testing::TempDir;

double Seconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

// Empty message files 2 .. count + 1: only the names matter to the numbering.
void FillDirectory(const std::string& dir, int count) {
  fs::create_directories(dir);
  for (int n = 2; n <= count + 1; ++n)
    veldc::testing::WriteFile(dir + "/" + std::to_string(n) + ".msg", "");
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// One poster run of the pattern in `work` into `area`; its time in seconds, or a
// negative number when it failed. What the poster keeps between runs goes into `cache`.
double Post(const std::string& work, const std::string& pattern, const std::string& area,
            const std::string& cache) {
  veldc::testing::ProcessOptions options;
  options.workingDirectory = work;
  options.setEnv["XDG_CACHE_HOME"] = cache;
  options.timeout = std::chrono::minutes(5);
  const auto start = std::chrono::steady_clock::now();
  const auto r =
      veldc::testing::RunProcess({veldc::testing::BinPath("vdcimprt"), pattern, "-AF" + area + "/",
                                  "-TJohn_Caller", "-FSysop", "-SAccess_Upgraded"},
                                 "", options);
  const double seconds = Seconds(std::chrono::steady_clock::now() - start);
  return r.exitStatus == 0 ? seconds : -1;
}

void BM_PostIntoLargeDirectoryAgainstSmall(benchmark::State& state) {
  const bool otherChanges = state.range(0) != 0;
  state.SetLabel(otherChanges ? "after_other_change" : "after_own_post");
  TempDir dir;
  const std::string small = dir / "small";
  const std::string large = dir / "large";
  const std::string cache = dir / "cache";
  fs::create_directories(cache);
  FillDirectory(small, 10);
  FillDirectory(large, 10'000);
  std::vector<double> smallTimes;
  std::vector<double> largeTimes;
  int posted = 0;
  const auto postBoth = [&](bool timed) {
    for (const std::string& area : {small, large}) {
      veldc::testing::WriteFile(dir / "NOTICE.TXT", "Security Level: 30\r\n");
      const double seconds = Post(dir.str(), "NOTICE.TXT", area, cache);
      if (seconds < 0) return false;
      if (timed) (area == small ? smallTimes : largeTimes).push_back(seconds);
    }
    ++posted;
    return true;
  };
  // The first post into each directory lists it in either case.
  if (!postBoth(false)) {
    state.SkipWithError("the post failed");
    return;
  }
  for (auto _ : state) {
    if (otherChanges) {
      // The message just posted goes, so each directory keeps its size.
      state.PauseTiming();
      for (const std::string& area : {small, large}) {
        const int highest = area == small ? 11 : 10'001;
        fs::remove(area + "/" + std::to_string(highest + posted) + ".msg");
      }
      --posted;
      state.ResumeTiming();
    }
    if (!postBoth(true)) {
      state.SkipWithError("the post failed");
      return;
    }
  }
  state.counters["small_ms"] = Median(smallTimes) * 1000;
  state.counters["large_ms"] = Median(largeTimes) * 1000;
  state.counters["per_small"] = Median(largeTimes) / Median(smallTimes);
}

void BM_WildcardRunOfTenThousandFiles(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    TempDir dir;
    const std::string area = dir / "net";
    fs::create_directories(area);
    fs::create_directories(dir / "out");
    for (int i = 0; i < 10'000; ++i)
      veldc::testing::WriteFile(dir / ("out/N" + std::to_string(i) + ".TXT"), "Balance: $5.00\r\n");
    state.ResumeTiming();
    fs::create_directories(dir / "cache");
    const double seconds = Post(dir / "out", "*.TXT", area, dir / "cache");
    if (seconds < 0) {
      state.SkipWithError("the run failed");
      return;
    }
    state.counters["run_seconds"] = seconds;
    state.PauseTiming();
    const auto posted = std::distance(fs::directory_iterator(area), fs::directory_iterator());
    if (posted != 10'000) state.SkipWithError("not every file was posted");
    state.ResumeTiming();
  }
}

BENCHMARK(BM_PostIntoLargeDirectoryAgainstSmall)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(41)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WildcardRunOfTenThousandFiles)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
