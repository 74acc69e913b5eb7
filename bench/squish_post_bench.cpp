// Posting one message the way vdcimprt does (open the area, compose, save, close)
// into Squish bases that already hold 0, 1 000, 5 000 and 20 000 messages, without a
// maximum and with a maximum of the base's size, so that every post also purges the
// oldest message and frees its frame. Every post takes the lock, which rereads the
// base header and the whole index: the cost grows with the base.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "poster/bases/squish_area.h"
#include "poster/front/area_factory.h"
#include "post_notice.h"
#include "test_support.h"

namespace veldc::poster {
namespace {

namespace fs = std::filesystem;


// A pristine base of the given size and maximum, built once and copied for every run.
std::string Pristine(int messages, int maximum) {
  static std::map<std::pair<int, int>, std::unique_ptr<testing::TempDir>> bases;
  auto& dir = bases[{messages, maximum}];
  if (!dir) {
    dir = std::make_unique<testing::TempDir>();
    auto area = SquishArea::Make();
    area->SetLocation(*dir / "general");
    if (area->Create(static_cast<uint16_t>(maximum), 0) != 0) std::abort();
    if (area->Open() != 0 || !area->Lock()) std::abort();
    for (int i = 0; i < messages; ++i) {
      bench::ComposeNotice(*area);
      if (area->Save() != 0) std::abort();
    }
    area->Unlock();
    area->Close();
  }
  return dir->str();
}

void PostIntoBase(benchmark::State& state, bool withMaximum) {
  const int existing = static_cast<int>(state.range(0));
  const int maximum = withMaximum ? std::max(existing, 1) : 0;
  testing::TempDir work;
  fs::copy(Pristine(existing, maximum), work.path(), fs::copy_options::recursive);
  const std::string areaText = "S" + work / "general";
  for (auto _ : state) {
    AreaRef area;
    if (!OpenArea(areaText, area)) {
      state.SkipWithError("the area did not open");
      break;
    }
    bench::ComposeNotice(*area);
    if (area->Save() != 0) {
      state.SkipWithError("the save failed");
      break;
    }
    CloseArea(area);
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["base_messages"] = existing;
  state.counters["data_kib"] = static_cast<double>(fs::file_size(work / "general.sqd")) / 1024.0;
}

void BM_PostWithoutMaximum(benchmark::State& state) {
  PostIntoBase(state, false);
}
void BM_PostWithMaximum(benchmark::State& state) {
  PostIntoBase(state, true);
}

BENCHMARK(BM_PostWithoutMaximum)
    ->Arg(0)
    ->Arg(1000)
    ->Arg(5000)
    ->Arg(20000)
    ->Iterations(150)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PostWithMaximum)
    ->Arg(0)
    ->Arg(1000)
    ->Arg(5000)
    ->Arg(20000)
    ->Iterations(1000)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace veldc::poster

BENCHMARK_MAIN();
