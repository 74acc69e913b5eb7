// A door that starts and quits at once, as the built program: its door directory and
// the node's drop directory beside 100 000 other files, named on the command line as
// the BBS has them, with a setup that names every path in upper case (as the setup
// utility stores them), against the same in a small tree. The counter per_small is the large tree's
// time as a multiple of the small one's (paired runs in one process); calls is what strace counts
// for one start in the large tree, when strace is there.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "door_files.h"
#include "drop_files.h"
#include "shared/setup_record.h"
#include "test_support.h"
#include "test_tools.h"

namespace {

namespace fs = std::filesystem;
using veldc::testing::TempDir;

double Seconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// An installation under `root`: door/ with its setup, stock and options, node1/ with a
// caller's drop files, and `others` empty files beside both.
struct Installation {
  Installation(const std::string& rootDir, int others) : root(rootDir) {
    fs::create_directories(root + "/d");
    for (int i = 0; i < others; ++i) veldc::testing::WriteFile(root + "/f" + std::to_string(i), "");
    const std::string door = Upper(root + "/d/");
    veldc::shared::SetupRecord setup = veldc::shared::NewSetupRecord(door);
    setup.SysopName = "Pieter Smit";
    setup.SwapDir = "";
    if (veldc::shared::WriteSetupFile(root + "/d/VDCSETUP.CFG", setup) != 0) std::abort();
    veldc::door::testing::WriteOptions(root + "/d/ACCESS.DAT",
                                       {veldc::door::testing::Option("Level 50", 20)});
    veldc::testing::WriteFile(root + "/d/ACTIVE10.DAT",
                              veldc::door::testing::StockLines({"1000001"}));
    veldc::testing::WriteFile(root + "/d/ACTIVE25.DAT",
                              veldc::door::testing::StockLines({"2500001"}));
    fs::create_directories(root + "/n1");
    veldc::door::testing::Caller caller;
    veldc::door::testing::WriteDorinfo(root + "/n1/DORINFO1.DEF", caller);
    veldc::door::testing::WriteExitInfo(root + "/n1/EXITINFO.BBS", caller);
  }

  std::vector<std::string> Args() const {
    return {veldc::testing::BinPath("veldchit"), "-D" + root + "/d/", "-S" + root + "/n1/"};
  }

  // One start that quits at once; its time in seconds, negative when it failed.
  double StartAndQuit() const {
    veldc::testing::ProcessOptions options;
    options.workingDirectory = root;
    options.setEnv = {{"LC_ALL", "C"}};
    options.unsetEnv = {"VELDC"};
    const auto start = std::chrono::steady_clock::now();
    veldc::testing::Conversation c(Args(), options);
    if (!c.WaitFor("Please Select", std::chrono::seconds(30))) return -1;
    c.Send("Q");
    const int status = c.Wait(std::chrono::seconds(30));
    const double seconds = Seconds(std::chrono::steady_clock::now() - start);
    return status == 0 ? seconds : -1;
  }

  std::string root;
};

void BM_DoorStartBesideManyFilesAgainstSmall(benchmark::State& state) {
  TempDir dir;
  const Installation small(dir / "s", 10);
  const Installation large(dir / "l", 100'000);
  // A sysop's tree has not just been written: the door keeps the names of a directory
  // only once it has been left alone for a few seconds.
  std::this_thread::sleep_for(std::chrono::seconds(4));
  // The first visit opens the caller's account; the runs measured find it.
  if (small.StartAndQuit() < 0 || large.StartAndQuit() < 0) {
    state.SkipWithError("the door did not start and quit");
    return;
  }
  double smallTotal = 0;
  double largeTotal = 0;
  for (auto _ : state) {
    const double s = small.StartAndQuit();
    const double l = large.StartAndQuit();
    if (s < 0 || l < 0) {
      state.SkipWithError("the door did not start and quit");
      return;
    }
    smallTotal += s;
    largeTotal += l;
  }
  const double runs = static_cast<double>(state.iterations());
  state.counters["small_ms"] = smallTotal / runs * 1000;
  state.counters["large_ms"] = largeTotal / runs * 1000;
  state.counters["per_small"] = largeTotal / smallTotal;
  if (!veldc::testing::FindTool("strace").empty()) {
    const std::string summary = dir / "strace.txt";
    veldc::testing::ProcessOptions options;
    options.workingDirectory = large.root;
    options.setEnv = {{"LC_ALL", "C"}};
    options.unsetEnv = {"VELDC"};
    veldc::testing::Conversation c(veldc::testing::CountingSystemCalls(summary, large.Args()),
                                   options);
    if (c.WaitFor("Please Select", std::chrono::seconds(30))) c.Send("Q");
    c.Wait(std::chrono::seconds(30));
    state.counters["calls"] = static_cast<double>(veldc::testing::SystemCallsIn(summary));
  }
}

BENCHMARK(BM_DoorStartBesideManyFilesAgainstSmall)->Iterations(20)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
