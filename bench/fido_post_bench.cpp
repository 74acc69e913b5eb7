// Posting one message the way vdcimprt does (open the area, compose, save, close) into
// *.MSG directories that already hold 0, 1 000 and 10 000 messages. An area opened
// for one message reads the directory once, for the highest number and the files
// killed composers left, so the cost grows with the number of files by that one
// listing; the number scan alone is measured beside it.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "poster/bases/fido_area.h"
#include "poster/front/area_factory.h"
#include "poster/settings.h"
#include "test_support.h"

namespace veldc::poster {
namespace {

namespace fs = std::filesystem;

void Compose(MessageArea& area) {
  area.BeginMessage();
  area.WriteLine(" User John Q Caller now has following access privilages");
  area.WriteLine("");
  area.WriteLine("      Security Level: 30");
  area.WriteLine("            Flags A :XX--X---");
  area.WriteLine("     NetMail Credits: 100");
  area.SetFrom("Sysop");
  area.SetTo("John Q Sysop");
  area.SetSubject("Access Upgraded");
  area.SetPrivate(true);
  area.SetDate("06-01-95");
  area.SetTime("12:34");
  area.SetLocal(true);
  area.SetOrigAddress({2, 250, 10, 3});
  area.SetDestAddress({1, 100, 5, 0});
}

// A directory holding messages 2 .. messages + 1, built once per size.
const std::string& Directory(int messages) {
  static std::map<int, std::unique_ptr<testing::TempDir>> dirs;
  static std::map<int, std::string> paths;
  auto& dir = dirs[messages];
  if (!dir) {
    dir = std::make_unique<testing::TempDir>();
    PosterSettings s;
    s.commitAfterSave = false;
    ScopedPosterSettings scoped(s);
    auto area = FidoArea::Make();
    area->SetLocation(dir->str());
    Compose(*area);
    if (area->Save() != 0) std::abort();
    const std::string first = dir->str() + "/2.msg";
    for (int n = 3; n <= messages + 1; ++n)
      fs::copy_file(first, dir->str() + "/" + std::to_string(n) + ".msg");
    if (messages == 0) fs::remove(first);
    paths[messages] = dir->str() + "/";
  }
  return paths[messages];
}

// Each posted message is removed again outside the timing, so that every iteration
// meets a directory of the same size.
void PostIntoDirectory(benchmark::State& state, bool commit) {
  const int existing = static_cast<int>(state.range(0));
  const std::string location = Directory(existing);
  PosterSettings s;
  s.commitAfterSave = commit;
  ScopedPosterSettings scoped(s);
  const std::string areaText = "F" + location;
  for (auto _ : state) {
    AreaRef area;
    if (!OpenArea(areaText, area)) {
      state.SkipWithError("the area did not open");
      break;
    }
    Compose(*area);
    if (area->Save() != 0) {
      state.SkipWithError("the save failed");
      break;
    }
    const int32_t number = area->GetNumber();
    CloseArea(area);
    state.PauseTiming();
    fs::remove(location + std::to_string(number) + ".msg");
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["dir_messages"] = existing;
}

void BM_PostWithCommit(benchmark::State& state) {
  PostIntoDirectory(state, true);
}
void BM_PostWithoutCommit(benchmark::State& state) {
  PostIntoDirectory(state, false);
}

// The directory search for the highest number alone: the part of a save that grows.
void BM_HighestNumber(benchmark::State& state) {
  const int existing = static_cast<int>(state.range(0));
  auto area = FidoArea::Make();
  area->SetLocation(Directory(existing));
  for (auto _ : state) benchmark::DoNotOptimize(area->GetHighNumber());
  state.counters["dir_messages"] = existing;
}

BENCHMARK(BM_PostWithCommit)
    ->Arg(0)
    ->Arg(1000)
    ->Arg(10000)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PostWithoutCommit)
    ->Arg(0)
    ->Arg(1000)
    ->Arg(10000)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HighestNumber)
    ->Arg(0)
    ->Arg(1000)
    ->Arg(10000)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace veldc::poster

BENCHMARK_MAIN();
