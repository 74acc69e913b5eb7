// The money ledger as it grows: one append (what every change of a balance costs the
// door) should not depend on the ledger's size; reading it (the report, and a door
// finishing a killed door's redemption) grows with it.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "importer/ledger_report.h"
#include "shared/ledger_file.h"
#include "test_support.h"

namespace {

using veldc::shared::LedgerEntry;
using veldc::shared::LedgerKind;

// Entries go round 500 callers, and each pass adds 10 to a caller's balance. Entry(1203) is Caller
// 203 on the third pass: balance 30, reference 1001203.
LedgerEntry Entry(int i) {
  LedgerEntry e = veldc::shared::StampedLedgerEntry(LedgerKind::kRedeem,
                                                    "Caller " + std::to_string(i % 500), 1);
  e.amount = 10;
  e.balanceAfter = 10 * (i / 500 + 1);
  // Every entry is a redemption and nothing is spent, so the total equals the balance.
  e.totalAfter = e.balanceAfter;
  e.reference = std::to_string(1000000 + i);
  return e;
}

// dir must stay declared before path: members are initialised in declaration order, and path is
// built from dir.
struct Ledger {
  explicit Ledger(int entries) : path(dir / "VELDCHIT.LED") {
    std::vector<LedgerEntry> all;
    for (int i = 0; i < entries; ++i) all.push_back(Entry(i));
    std::string error;
    // The whole ledger goes in as one append, so preparing 100'000 entries does not take 100'000
    // calls.
    veldc::shared::AppendLedgerEntries(veldc::shared::PlainLedgerOpener(), path, all, &error);
  }
  veldc::testing::TempDir dir;
  std::string path;
};

void BM_AppendOneEntry(benchmark::State& state) {
  Ledger ledger(static_cast<int>(state.range(0)));
  // Built before the loop, so stamping and formatting the entry are not timed.
  const std::vector<LedgerEntry> one = {Entry(7)};
  std::string error;
  for (auto _ : state) {
    // Each successful append leaves the ledger one entry longer, so the "entries" counter gives
    // the size at the start, not at the end.
    bool ok = veldc::shared::AppendLedgerEntries(veldc::shared::PlainLedgerOpener(), ledger.path,
                                                 one, &error);
    benchmark::DoNotOptimize(ok);
  }
  state.counters["entries"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_AppendOneEntry)->Arg(0)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

void BM_ReadLedger(benchmark::State& state) {
  Ledger ledger(static_cast<int>(state.range(0)));
  std::string error;
  for (auto _ : state) {
    // Declared inside the loop, so each round fills an empty result and pays for its memory.
    veldc::shared::LedgerContents contents;
    veldc::shared::ReadLedger(veldc::shared::PlainLedgerOpener(), ledger.path, &contents, &error);
    benchmark::DoNotOptimize(contents.entries.data());
  }
  // Counts 128 bytes an entry: 10'000 entries make 1'280'000 bytes a round.
  state.SetBytesProcessed(state.iterations() * state.range(0) * 128);
  state.counters["entries"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_ReadLedger)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_BooksReport(benchmark::State& state) {
  Ledger ledger(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    // The report is given the directory, not the ledger's path. Reading the books and laying out
    // the table are timed together.
    veldc::importer::BooksReport report = veldc::importer::BuildBooksReport(ledger.dir.str());
    std::string text = veldc::importer::BooksTable(report);
    benchmark::DoNotOptimize(text.data());
  }
  state.counters["entries"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_BooksReport)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
