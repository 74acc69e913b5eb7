// vdcutil merging a list into a large stock file: the cost should grow with the sum
// of the stock file, USED.ID and the list, not with their product.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

#include "importer/console.h"
#include "importer/import_run.h"
#include "platform/process.h"
#include "test_support.h"

namespace {

// Consecutive IDs counting up from first, each followed by lineEnd: Ids(5'000'000, 2, "\r\n")
// gives "5000000\r\n5000001\r\n".
std::string Ids(int first, int count, const char* lineEnd) {
  std::string out;
  // Seven digits and a two-byte line end make nine bytes, so the string need not grow in the loop;
  // with "\n" the reservation is one byte a line too large.
  out.reserve(static_cast<size_t>(count) * 9);
  char id[16];
  for (int i = 0; i < count; ++i) {
    std::snprintf(id, sizeof id, "%07d", first + i);
    out += id;
    out += lineEnd;
  }
  return out;
}

// args: stock records, USED.ID lines, new IDs in the list. The first USED.ID lines'
// records read " *USED*" in the stock file, as the door leaves them.
void BM_MergeListIntoStock(benchmark::State& state) {
  int stockCount = static_cast<int>(state.range(0));
  int usedCount = static_cast<int>(state.range(1));
  int listCount = static_cast<int>(state.range(2));
  std::string used = Ids(1'000'000, usedCount, "\n");
  std::string stock;
  // " *USED*" is seven characters, the width of an ID, so a marked record takes the same nine
  // bytes as an unused one.
  for (int i = 0; i < usedCount && i < stockCount; ++i) stock += " *USED*\r\n";
  // The rest of the stock starts just after the last used ID. With 10'000 records and 1'000 used,
  // it runs from 1'001'000 to 1'009'999, so no ID is both in stock and in USED.ID.
  if (stockCount > usedCount) stock += Ids(1'000'000 + usedCount, stockCount - usedCount, "\r\n");
  // The largest stock ID in these runs is 1'999'999, so a list starting at 5'000'000 holds only
  // new IDs. The "Updated" check after the loop depends on that.
  std::string list = Ids(5'000'000, listCount, "\r\n");

  veldc::testing::TempDir dir;
  veldc::importer::ImportSettings settings;
  settings.directory = dir.str();
  std::string output;
  for (auto _ : state) {
    state.PauseTiming();
    // Each round must start from the same three files, or it would meet IDs that the round before
    // had already merged. Writing them is kept out of the timing.
    veldc::testing::WriteFile(dir / "ACTIVE10.DAT", stock);
    veldc::testing::WriteFile(dir / "USED.ID", used);
    veldc::testing::WriteFile(dir / "CHIT10.TXT", list);
    // Emptied before each import, so the check after the loop sees the last round's report and
    // nothing older.
    output.clear();
    state.ResumeTiming();
    veldc::importer::Console console({false, false},
                                     [&](std::string_view bytes) { output.append(bytes); });
    int rc = veldc::importer::ImportLists(settings, console);
    // Flushed inside the timed part, so that delivering the report counts as part of the import.
    console.Flush();
    if (rc != 0) state.SkipWithError("the import failed");
  }
  char expected[64];
  // For a list of 1'000 the text is "Updated 1000 of 1000 $10 Ids read": both numbers must equal
  // the list's length, so a single rejected ID fails the check.
  std::snprintf(expected, sizeof expected, "Updated %d of %d $10 Ids read", listCount, listCount);
  if (output.find(expected) == std::string::npos) state.SkipWithError("not every ID was added");
  // An item is one record of any of the three inputs, 12'000 a round in the smallest run. Items
  // per second stay roughly level across the sizes if the cost follows the sum.
  state.SetItemsProcessed(state.iterations() * (stockCount + usedCount + listCount));
}

double Seconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

// The same merge timed beside `cat` of the three input files in the same run: the
// counter per_cat is the import's time as a multiple of cat's (the fastest of five).
void BM_MergeAgainstCat(benchmark::State& state) {
  int stockCount = static_cast<int>(state.range(0));
  int usedCount = static_cast<int>(state.range(1));
  int listCount = static_cast<int>(state.range(2));
  std::string used = Ids(1'000'000, usedCount, "\n");
  std::string stock;
  for (int i = 0; i < usedCount && i < stockCount; ++i) stock += " *USED*\r\n";
  if (stockCount > usedCount) stock += Ids(1'000'000 + usedCount, stockCount - usedCount, "\r\n");
  std::string list = Ids(5'000'000, listCount, "\r\n");

  veldc::testing::TempDir dir;
  // The files must exist before cat runs. The loop below writes the stock and the list again
  // before each import.
  veldc::testing::WriteFile(dir / "ACTIVE10.DAT", stock);
  veldc::testing::WriteFile(dir / "USED.ID", used);
  veldc::testing::WriteFile(dir / "CHIT10.TXT", list);
  // Far longer than a real run, so the first measurement replaces it.
  double cat = 1e9;
  for (int i = 0; i < 5; ++i) {
    auto start = std::chrono::steady_clock::now();
    veldc::platform::ChildIo io;
    // Cat's output is discarded, so the yardstick is not slowed by a terminal. The measured time
    // does include starting the process.
    io.output = veldc::platform::ChildOutput::kNull;
    auto r = veldc::platform::RunProgram(
        {"cat", dir / "ACTIVE10.DAT", dir / "USED.ID", dir / "CHIT10.TXT"}, io);
    if (r.error != 0) {
      // Without a yardstick there is no ratio to report, so the benchmark ends before its loop.
      state.SkipWithError("cat could not be run");
      return;
    }
    cat = std::min(cat, Seconds(std::chrono::steady_clock::now() - start));
  }

  veldc::importer::ImportSettings settings;
  settings.directory = dir.str();
  double total = 0;
  for (auto _ : state) {
    state.PauseTiming();
    veldc::testing::WriteFile(dir / "ACTIVE10.DAT", stock);
    veldc::testing::WriteFile(dir / "CHIT10.TXT", list);
    state.ResumeTiming();
    // Timed by hand as well, because the ratio to cat is computed here from the summed import
    // times.
    auto start = std::chrono::steady_clock::now();
    // The report text is dropped, matching cat's discarded output.
    veldc::importer::Console console({false, false}, [](std::string_view) {});
    int rc = veldc::importer::ImportLists(settings, console);
    console.Flush();
    total += Seconds(std::chrono::steady_clock::now() - start);
    if (rc != 0) state.SkipWithError("the import failed");
  }
  state.counters["cat_ms"] = cat * 1000;
  // The mean import time over cat's best: 3 s in total over 10 rounds with cat at 0.1 s gives 3.
  state.counters["per_cat"] = total / static_cast<double>(state.iterations()) / cat;
}

// Each step is ten times the one before, in all three inputs. Time growing about tenfold a step
// fits a cost by the sum; a cost by the product would grow about a hundredfold.
BENCHMARK(BM_MergeListIntoStock)
    ->Args({10'000, 1'000, 1'000})
    ->Args({100'000, 10'000, 10'000})
    ->Args({1'000'000, 100'000, 100'000})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MergeAgainstCat)->Args({1'000'000, 100'000, 100'000})->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
