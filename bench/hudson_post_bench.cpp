// Posting one message the way vdcimprt does (open the area, compose, save, close)
// into Hudson bases that already hold 0, 10 000 and 60 000 messages. A Hudson base
// cannot hold 100 000: message numbers are 16 bits and the text file stops at 65 280
// blocks, so 60 000 stands for a base near its ceiling.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "poster/front/area_factory.h"
#include "poster/bases/hudson_area.h"
#include "poster/settings.h"
#include "post_notice.h"
#include "test_support.h"

namespace veldc::poster {
namespace {

namespace fs = std::filesystem;


// A pristine base of the given size, built once and copied for every benchmark run.
const std::string& Pristine(int messages) {
  static std::map<int, std::unique_ptr<testing::TempDir>> bases;
  auto& dir = bases[messages];
  if (!dir) {
    dir = std::make_unique<testing::TempDir>();
    PosterSettings s;
    s.commitAfterSave = false;
    ScopedPosterSettings scoped(s);
    auto area = HudsonArea::Make();
    area->SetLocation("001" + dir->str() + "/");
    if (area->Open() != 0 || !area->Lock()) std::abort();
    for (int i = 0; i < messages; ++i) {
      bench::ComposeNotice(*area);
      if (area->Save() != 0) std::abort();
    }
    area->Unlock();
    area->Close();
  }
  static std::string path;
  path = dir->str();
  return path;
}

void PostIntoBase(benchmark::State& state, bool commit) {
  const int existing = static_cast<int>(state.range(0));
  testing::TempDir work;
  fs::copy(Pristine(existing), work.path(), fs::copy_options::recursive);
  PosterSettings s;
  s.commitAfterSave = commit;
  ScopedPosterSettings scoped(s);
  const std::string areaText = "H001" + work.str() + "/";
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
}

void BM_PostWithCommit(benchmark::State& state) {
  PostIntoBase(state, true);
}
void BM_PostWithoutCommit(benchmark::State& state) {
  PostIntoBase(state, false);
}

// Iterations are bounded so that the largest base stays below the format's ceiling.
BENCHMARK(BM_PostWithCommit)
    ->Arg(0)
    ->Arg(10000)
    ->Arg(60000)
    ->Iterations(300)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PostWithoutCommit)
    ->Arg(0)
    ->Arg(10000)
    ->Arg(60000)
    ->Iterations(3000)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace veldc::poster

BENCHMARK_MAIN();
