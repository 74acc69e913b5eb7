// Posting one message the way vdcimprt does (open the area, compose, save, close)
// into JAM bases that already hold 0, 10 000 and 100 000 messages. A save appends to
// the three files; before it does, it reads the index whole (8 bytes a message) to
// make sure no record points where the new header goes, and the last header, so the
// cost per message grows slowly with the base.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "poster/bases/jam_area.h"
#include "poster/front/area_factory.h"
#include "test_support.h"

namespace veldc::poster {
namespace {

namespace fs = std::filesystem;

void Compose(MessageArea& area, int lines) {
  area.BeginMessage();
  area.WriteKludge("\x01MSGID: 2:250/10 12345678");
  area.WriteLine(" User John Q Caller now has following access privilages");
  area.WriteLine("");
  for (int i = 0; i < lines; ++i) area.WriteLine("      Security Level: 30   Flags A :XX--X---");
  area.SetFrom("Sysop");
  area.SetTo("John Q Sysop");
  area.SetSubject("Access Upgraded");
  area.SetPrivate(true);
  area.SetDate("06-01-95");
  area.SetTime("12:34:56");
  area.SetLocal(true);
  area.SetEcho(true);
  area.SetOrigAddress({});
  area.SetDestAddress({});
}

// A pristine base of the given size, built once and copied for every benchmark run.
const std::string& Pristine(int messages) {
  static std::map<int, std::unique_ptr<testing::TempDir>> bases;
  auto& dir = bases[messages];
  if (!dir) {
    dir = std::make_unique<testing::TempDir>();
    auto area = JamArea::Make();
    area->SetLocation(*dir / "area");
    if (area->Create(0, 0) != 0 || area->Open() != 0 || !area->Lock()) std::abort();
    for (int i = 0; i < messages; ++i) {
      Compose(*area, 3);
      if (area->Save() != 0) std::abort();
    }
    area->Unlock();
    area->Close();
  }
  static std::string path;
  path = dir->str();
  return path;
}

void PostIntoBase(benchmark::State& state, int lines) {
  const int existing = static_cast<int>(state.range(0));
  testing::TempDir work;
  fs::copy(Pristine(existing), work.path(), fs::copy_options::recursive);
  const std::string areaText = "J" + (work / "area");
  for (auto _ : state) {
    AreaRef area;
    if (!OpenArea(areaText, area)) {
      state.SkipWithError("the area did not open");
      break;
    }
    Compose(*area, lines);
    if (area->Save() != 0) {
      state.SkipWithError("the save failed");
      break;
    }
    CloseArea(area);
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["base_messages"] = existing;
}

// A notice of a few lines, as the door posts them.
void BM_JamPostShort(benchmark::State& state) {
  PostIntoBase(state, 3);
}
// About 9 000 characters: the text goes through the spill file.
void BM_JamPostSpilled(benchmark::State& state) {
  PostIntoBase(state, 200);
}

BENCHMARK(BM_JamPostShort)
    ->Arg(0)
    ->Arg(10000)
    ->Arg(100000)
    ->Iterations(3000)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_JamPostSpilled)
    ->Arg(0)
    ->Arg(10000)
    ->Arg(100000)
    ->Iterations(1000)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace veldc::poster

BENCHMARK_MAIN();
