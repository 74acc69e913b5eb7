// vdcutil -report over a large ledger, run as the sysop runs it, beside cksum of the
// same ledger in the same run: the counter per_cksum is the report's wall time as a
// multiple of cksum's (medians of interleaved runs), peak_mb the report's peak memory
// (cksum_peak_mb shows what the smallest program reaches on this host).
// Reading the ledger costs a pass over its bytes; memory should not grow with it.

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

#include "child_run.h"
#include "shared/account_record.h"
#include "shared/ledger_file.h"
#include "test_support.h"

namespace {

using veldc::shared::LedgerEntry;
using veldc::shared::LedgerKind;

constexpr int kCallers = 500;

// A door directory whose ledger has `entries` entries over kCallers callers, and whose
// accounts agree with it, so that the report reads every entry and finds the books clean.
bool MakeBooks(const veldc::testing::TempDir& dir, int entries) {
  struct Sums {
    int32_t balance = 0, total = 0;
  };
  std::map<std::string, Sums> sums;
  std::vector<LedgerEntry> all;
  all.reserve(static_cast<size_t>(entries));
  for (int i = 0; i < entries; ++i) {
    const std::string name = "Caller " + std::to_string(i % kCallers);
    Sums& s = sums[name];
    const bool buys = i % 7 == 3 && s.balance >= 5;
    LedgerEntry e = veldc::shared::StampedLedgerEntry(
        buys ? LedgerKind::kPurchase : LedgerKind::kRedeem, name, 1);
    e.amount = buys ? -5 : 10;
    s.balance += e.amount;
    if (!buys) s.total += e.amount;
    e.balanceAfter = s.balance;
    e.totalAfter = s.total;
    e.reference = buys ? "Access level 2" : std::to_string(1000000 + i);
    all.push_back(std::move(e));
  }
  std::string error;
  if (!veldc::shared::AppendLedgerEntries(veldc::shared::PlainLedgerOpener(), dir / "VELDCHIT.LED",
                                          all, &error))
    return false;
  std::string accounts;
  for (const auto& [name, s] : sums) {
    veldc::shared::AccountRecord r;
    r.name = name;
    r.balance = s.balance;
    r.total = s.total;
    auto image = r.Encode();
    accounts.append(image.begin(), image.end());
  }
  veldc::testing::WriteFile(dir / "VELDCHIT.USR", accounts);
  return true;
}

void BM_ReportAgainstCksum(benchmark::State& state) {
  veldc::testing::TempDir dir;
  // Made by a child of its own: a child's peak memory counts what its parent held
  // when it was started, and the bench should hold little.
  if (!veldc::bench::InChild([&] { return MakeBooks(dir, static_cast<int>(state.range(0))); })) {
    state.SkipWithError("the books could not be made");
    return;
  }
  const std::string ledger = dir / "VELDCHIT.LED";
  const std::vector<std::string> report = {VELDC_BIN_DIR "/vdcutil", "-report"};
  const std::vector<std::string> environment = {"VELDC=" + dir.str()};
  std::vector<double> reportTimes, cksumTimes;
  double peakMb = 0, cksumPeakMb = 0;
  for (auto _ : state) {
    veldc::bench::ChildRun r = veldc::bench::RunChild(report, environment);
    veldc::bench::ChildRun c = veldc::bench::RunChild({"cksum", ledger});
    if (!r.ok || r.exitStatus != 0) {
      state.SkipWithError("the report did not find the books clean");
      return;
    }
    if (!c.ok || c.exitStatus != 0) {
      state.SkipWithError("cksum could not be run");
      return;
    }
    reportTimes.push_back(r.seconds);
    cksumTimes.push_back(c.seconds);
    peakMb = std::max(peakMb, r.peakMb);
    cksumPeakMb = std::max(cksumPeakMb, c.peakMb);
  }
  const double reportMedian = veldc::bench::Median(reportTimes);
  const double cksumMedian = veldc::bench::Median(cksumTimes);
  state.counters["report_ms"] = reportMedian * 1000;
  state.counters["cksum_ms"] = cksumMedian * 1000;
  state.counters["per_cksum"] = reportMedian / cksumMedian;
  state.counters["peak_mb"] = peakMb;
  state.counters["cksum_peak_mb"] = cksumPeakMb;
}
BENCHMARK(BM_ReportAgainstCksum)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Iterations(21)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
