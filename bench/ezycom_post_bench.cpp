// Posting one message the way vdcimprt does (open the area, compose, save, close)
// into an Ezycom area that already holds 0, 10 000 and 50 000 messages, with and
// without committing the files to disk. The base directory's shared index grows
// with the area, so its size shows up here too.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "poster/bases/ezycom_area.h"
#include "poster/front/area_factory.h"
#include "poster/settings.h"
#include "post_notice.h"
#include "test_support.h"

namespace veldc::poster {
namespace {

namespace fs = std::filesystem;


// A pristine base with area 7 of the given size, built once and copied for every
// benchmark run.
const std::string& Pristine(int messages) {
  static std::map<int, std::unique_ptr<testing::TempDir>> bases;
  auto& dir = bases[messages];
  if (!dir) {
    dir = std::make_unique<testing::TempDir>();
    fs::create_directory(dir->path() / "AREA1");
    PosterSettings s;
    s.commitAfterSave = false;
    ScopedPosterSettings scoped(s);
    auto area = EzycomArea::Make();
    area->SetLocation("0007" + dir->str() + "/");
    if (area->Open() != 0) std::abort();
    for (int i = 0; i < messages; ++i) {
      bench::ComposeNotice(*area);
      if (area->Save() != 0) std::abort();
    }
    area->Close();
  }
  static std::string path;
  path = dir->str();
  return path;
}

void PostIntoArea(benchmark::State& state, bool commit) {
  const int existing = static_cast<int>(state.range(0));
  testing::TempDir work;
  fs::copy(Pristine(existing), work.path(), fs::copy_options::recursive);
  PosterSettings s;
  s.commitAfterSave = commit;
  ScopedPosterSettings scoped(s);
  const std::string areaText = "E0007" + work.str() + "/";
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
  state.counters["area_messages"] = existing;
}

void BM_PostWithCommit(benchmark::State& state) {
  PostIntoArea(state, true);
}
void BM_PostWithoutCommit(benchmark::State& state) {
  PostIntoArea(state, false);
}

BENCHMARK(BM_PostWithCommit)
    ->Arg(0)
    ->Arg(10000)
    ->Arg(50000)
    ->Iterations(300)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PostWithoutCommit)
    ->Arg(0)
    ->Arg(10000)
    ->Arg(50000)
    ->Iterations(3000)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace veldc::poster

BENCHMARK_MAIN();
