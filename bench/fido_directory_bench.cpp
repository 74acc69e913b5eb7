// The poster as a whole program posting into *.MSG directories: one post into a
// directory of 10 000 messages against the same post into one of 10 (the counter
// per_small, paired runs in the same process), and a wildcard run of 10 000 text files
// into one directory (the counter run_seconds). A run looks at the directory once,
// however many files it posts, so both should stay close to the small case.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>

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

// One poster run of the pattern in `work` into `area`; its time in seconds, or a
// negative number when it failed.
double Post(const std::string& work, const std::string& pattern, const std::string& area) {
  veldc::testing::ProcessOptions options;
  options.workingDirectory = work;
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
  TempDir dir;
  const std::string small = dir / "small";
  const std::string large = dir / "large";
  FillDirectory(small, 10);
  FillDirectory(large, 10'000);
  double smallTotal = 0;
  double largeTotal = 0;
  for (auto _ : state) {
    for (const std::string& area : {small, large}) {
      veldc::testing::WriteFile(dir / "NOTICE.TXT", "Security Level: 30\r\n");
      const double seconds = Post(dir.str(), "NOTICE.TXT", area);
      if (seconds < 0) {
        state.SkipWithError("the post failed");
        return;
      }
      (area == small ? smallTotal : largeTotal) += seconds;
    }
    // Each directory keeps its size: the message just posted goes again.
    state.PauseTiming();
    for (const std::string& area : {small, large}) {
      const int highest = area == small ? 11 : 10'001;
      fs::remove(area + "/" + std::to_string(highest + 1) + ".msg");
    }
    state.ResumeTiming();
  }
  const double runs = static_cast<double>(state.iterations());
  state.counters["small_ms"] = smallTotal / runs * 1000;
  state.counters["large_ms"] = largeTotal / runs * 1000;
  state.counters["per_small"] = largeTotal / smallTotal;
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
    const double seconds = Post(dir / "out", "*.TXT", area);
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

BENCHMARK(BM_PostIntoLargeDirectoryAgainstSmall)->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WildcardRunOfTenThousandFiles)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
