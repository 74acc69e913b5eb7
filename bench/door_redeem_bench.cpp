// Checking ten CHIT IDs against stock files of growing size: ten unknown IDs (both
// stock files read to the end), and ten valid $25 IDs spread through ACTIVE25.DAT
// (the whole $10 file and part of the $25 file read, each ID marked and recorded).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "door/open_retry.h"
#include "door/stock_file.h"
#include "platform/file.h"
#include "platform/process.h"
#include "test_support.h"

namespace {

using veldc::door::CheckChitId;
using veldc::door::FileOpener;
using veldc::door::RetryPolicy;
using veldc::door::StockFiles;

std::string Stock(int records, int first) {
  std::string out;
  out.reserve(static_cast<size_t>(records) * 9);
  for (int i = 0; i < records; ++i) out += std::to_string(first + i) + "\r\n";
  return out;
}

struct Installation {
  explicit Installation(int records)
      : files{dir / "ACTIVE10.DAT", dir / "ACTIVE25.DAT", dir / "USED.ID"} {
    veldc::testing::WriteFile(files.active10, Stock(records, 1000000));
    veldc::testing::WriteFile(files.active25, Stock(records, 3000000));
  }
  veldc::testing::TempDir dir;
  StockFiles files;
  FileOpener opener{RetryPolicy{nullptr, 20000, 0}};
};

void BM_CheckTenUnknownIds(benchmark::State& state) {
  const int records = static_cast<int>(state.range(0));
  Installation inst(records);
  for (auto _ : state) {
    for (int i = 0; i < 10; ++i) {
      auto check = CheckChitId(inst.opener, inst.files, std::to_string(9000000 + i));
      benchmark::DoNotOptimize(check.value);
    }
  }
  state.SetBytesProcessed(state.iterations() * 10 * 2 * int64_t{records} * 9);
  state.counters["records"] = records;
}

void BM_RedeemTenValidIds(benchmark::State& state) {
  const int records = static_cast<int>(state.range(0));
  Installation inst(records);
  std::vector<std::string> ids;
  std::vector<int64_t> offsets;
  for (int i = 0; i < 10; ++i) {
    int index = records / 10 * i + records / 20;
    ids.push_back(std::to_string(3000000 + index));
    offsets.push_back(int64_t{index} * 9);
  }
  for (auto _ : state) {
    for (const std::string& id : ids) {
      auto check = CheckChitId(inst.opener, inst.files, id);
      if (check.value != 25) state.SkipWithError("an ID was not redeemed");
    }
    state.PauseTiming();
    // Put the IDs back for the next round.
    veldc::platform::File f;
    f.Open(inst.files.active25, {veldc::platform::Access::kReadWrite});
    for (size_t i = 0; i < ids.size(); ++i) {
      f.Seek(offsets[i]);
      f.Write(ids[i].data(), ids[i].size());
    }
    f.Close();
    veldc::platform::RemoveFile(inst.files.usedIds);
    state.ResumeTiming();
  }
  state.counters["records"] = records;
}

double Seconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

// The fastest of a few runs of one `grep -F -f` pass over both stock files for the same
// ten IDs: the yardstick the redemption is measured against.
double GrepSeconds(const Installation& inst, const std::string& idList) {
  double best = 1e9;
  for (int i = 0; i < 5; ++i) {
    auto start = std::chrono::steady_clock::now();
    veldc::platform::ChildIo io;
    io.output = veldc::platform::ChildOutput::kNull;
    auto r = veldc::platform::RunProgram(
        {"grep", "-F", "-f", idList, inst.files.active10, inst.files.active25}, io);
    if (r.error != 0) return 0;
    best = std::min(best, Seconds(std::chrono::steady_clock::now() - start));
  }
  return best;
}

// Ten unknown IDs redeemed together, timed beside one grep pass over the same files in
// the same run:
// the counter per_grep is the redemption's time as a multiple of grep's.
void BM_TenUnknownIdsAgainstGrep(benchmark::State& state) {
  const int records = static_cast<int>(state.range(0));
  Installation inst(records);
  std::string idList = inst.dir / "IDS.TXT";
  std::string ids;
  for (int i = 0; i < 10; ++i) ids += std::to_string(9000000 + i) + "\n";
  veldc::testing::WriteFile(idList, ids);
  double grep = GrepSeconds(inst, idList);
  if (grep <= 0) {
    state.SkipWithError("grep could not be run");
    return;
  }
  std::vector<std::string> unknown;
  for (int i = 0; i < 10; ++i) unknown.push_back(std::to_string(9000000 + i));
  double total = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    veldc::door::CheckChitIds(inst.opener, inst.files, unknown, nullptr,
                              [](size_t, const veldc::door::IdCheck& check) {
                                benchmark::DoNotOptimize(check.value);
                              });
    total += Seconds(std::chrono::steady_clock::now() - start);
  }
  state.counters["grep_ms"] = grep * 1000;
  state.counters["per_grep"] = total / static_cast<double>(state.iterations()) / grep;
}

BENCHMARK(BM_CheckTenUnknownIds)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TenUnknownIdsAgainstGrep)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RedeemTenValidIds)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
