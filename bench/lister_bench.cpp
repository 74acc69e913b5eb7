// vdcread listing a large base, run as the sysop runs it (a whole process, its list
// going to a file), beside `cat` of the base's header file in the same run: per_cat is
// the median of the lister's times over the median of cat's, from runs taken in turn.
// A list reads every header once, so it should stay a small multiple of that.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/process.h"
#include "poster/front/area_factory.h"
#include "poster/settings.h"
#include "test_support.h"

namespace veldc::poster {
namespace {

struct Kind {
  const char* name;
  std::string (*areaText)(const std::string& dir);
  const char* headerFile;  // what cat reads
  bool create;             // made before the first post
};

const Kind kKinds[] = {
    {"JAM", [](const std::string& d) { return "J" + d + "/area"; }, "area.jhr", true},
    {"Hudson", [](const std::string& d) { return "H001" + d + "/"; }, "msghdr.bbs", false},
};

// A base of the kind holding that many messages in a directory of its own, built once
// per run; its area text.
std::string Base(int kind, int messages, std::string* baseDir) {
  static std::map<std::pair<int, int>, std::unique_ptr<testing::TempDir>> bases;
  auto& dir = bases[{kind, messages}];
  *baseDir = dir ? dir->str() : std::string();
  if (!dir) {
    dir = std::make_unique<testing::TempDir>();
    PosterSettings s;
    s.commitAfterSave = false;
    ScopedPosterSettings scoped(s);
    const std::string text = kKinds[kind].areaText(dir->str());
    AreaRef area;
    if (!CreateArea(text, area)) std::abort();
    if (kKinds[kind].create && area->Create(0, 0) != 0) std::abort();
    if (area->Open() != 0 || !area->Lock()) std::abort();
    for (int i = 0; i < messages; ++i) {
      area->BeginMessage();
      area->WriteLine(" User John Q Caller now has level 30");
      area->SetFrom("Sysop");
      area->SetTo(i % 2 == 0 ? "John Q Caller" : "Maximiliane Konstantina");
      area->SetSubject("Access Upgraded");
      area->SetPrivate(true);
      area->SetDate("06-01-95");
      area->SetTime("12:34:56");
      area->SetLocal(true);
      if (area->Save() != 0) std::abort();
    }
    area->Unlock();
    area->Close();
    *baseDir = dir->str();
  }
  return kKinds[kind].areaText(*baseDir);
}

double Seconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

// The run's wall time; a negative one when it could not be run or failed.
double Timed(const std::vector<std::string>& argv) {
  platform::ChildIo io;
  io.output = platform::ChildOutput::kNull;
  const auto start = std::chrono::steady_clock::now();
  const platform::ChildResult r = platform::RunProgram(argv, io);
  const double took = Seconds(std::chrono::steady_clock::now() - start);
  return r.error == 0 && r.exitStatus == 0 ? took : -1;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// args: base kind (0 JAM, 1 Hudson), messages.
void BM_ListAgainstCat(benchmark::State& state) {
  const int kind = static_cast<int>(state.range(0));
  const int messages = static_cast<int>(state.range(1));
  std::string dir;
  const std::string areaText = Base(kind, messages, &dir);
  const std::vector<std::string> lister = {testing::BinPath("vdcread"), "-A" + areaText};
  const std::vector<std::string> cat = {"cat", dir + "/" + kKinds[kind].headerFile};

  // One list in full first: every message is there, and the files are in the cache.
  testing::ProcessResult check = testing::RunProcess(lister, "");
  if (check.exitStatus != 0 ||
      check.output.find("\n" + std::to_string(messages) + " messages\n") == std::string::npos) {
    state.SkipWithError("vdcread did not list every message");
    return;
  }
  std::vector<double> listTimes, catTimes;
  for (auto _ : state) {
    const double c = Timed(cat);
    const double l = Timed(lister);
    if (c < 0 || l < 0) {
      state.SkipWithError("cat or vdcread failed");
      return;
    }
    catTimes.push_back(c);
    listTimes.push_back(l);
  }
  state.SetLabel(kKinds[kind].name);
  state.counters["messages"] = messages;
  state.counters["cat_ms"] = Median(catTimes) * 1000;
  state.counters["vdcread_ms"] = Median(listTimes) * 1000;
  state.counters["per_cat"] = Median(listTimes) / Median(catTimes);
}

BENCHMARK(BM_ListAgainstCat)
    ->Args({0, 100'000})
    ->Args({1, 60'000})
    ->Args({0, 1'000})
    ->Args({1, 1'000})
    ->Iterations(15)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace veldc::poster

BENCHMARK_MAIN();
