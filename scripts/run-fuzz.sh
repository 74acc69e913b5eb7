#!/usr/bin/env bash
# Runs the fuzz targets built in <build dir>/fuzz: first every kept regression input
# once, then the fuzzer from the seeds (written from the tests' fixtures) and what
# earlier runs found, with the given libFuzzer limit.
#   scripts/run-fuzz.sh build/fuzz -runs=20000           (a short fixed run, as CI does)
#   scripts/run-fuzz.sh build/fuzz -max_total_time=600   (ten minutes a target)
#   scripts/run-fuzz.sh build/fuzz -runs=1000 telnet     (only the named targets)
#   scripts/run-fuzz.sh build/fuzz "-runs=20000 -max_total_time=12"  (whichever comes first)
# New corpus entries go to <build dir>/fuzz-corpus/<target>, findings to
# <build dir>/fuzz-artifacts/. Exits non-zero when any target finds a fault.
set -eu
[ $# -ge 2 ] || { echo "usage: $0 <build dir> <-runs=N | -max_total_time=S> [target...]" >&2; exit 2; }
build=$1 limit=$2
shift 2
src=$(cd "$(dirname "$0")/.." && pwd)
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for b in "$build"/fuzz/fuzz_*; do [ -x "$b" ] && targets+=("${b##*/fuzz_}"); done
fi
[ ${#targets[@]} -gt 0 ] || { echo "no fuzz targets in $build/fuzz" >&2; exit 2; }
mkdir -p "$build/fuzz-artifacts"
rm -rf "$build/fuzz-seeds"
"$build/fuzz-tools/fuzz_seed_writer" "$build/fuzz-seeds"
# One target: its lines for the console go to <target>.out, so that targets run side by
# side still print one after another; a fault leaves <target>.failed.
run_target() {
  local t=$1 bin="$build/fuzz/fuzz_$1" work="$build/fuzz-corpus/$1" out="$build/fuzz-artifacts/$1.out"
  local seeds=()
  mkdir -p "$work"
  [ -d "$build/fuzz-seeds/$t" ] && seeds+=("$build/fuzz-seeds/$t")
  echo "== $t ($limit)" >"$out"
  if [ -d "$src/fuzz/regressions/$t" ] && [ -n "$(ls -A "$src/fuzz/regressions/$t")" ]; then
    if ! "$bin" -timeout=10 "$src/fuzz/regressions/$t"/* >"$build/fuzz-artifacts/$t.regressions.log" 2>&1; then
      tail -30 "$build/fuzz-artifacts/$t.regressions.log" >>"$out"
      echo "$t (regression inputs)" >"$build/fuzz-artifacts/$t.failed"
      return
    fi
  fi
  # shellcheck disable=SC2086  # the limit may be several libFuzzer flags
  if ! "$bin" $limit -timeout=10 -rss_limit_mb=2048 -max_len=65536 -print_final_stats=1 \
      -artifact_prefix="$build/fuzz-artifacts/$t-" "$work" "${seeds[@]}" \
      >"$build/fuzz-artifacts/$t.log" 2>&1; then
    tail -40 "$build/fuzz-artifacts/$t.log" >>"$out"
    echo "$t" >"$build/fuzz-artifacts/$t.failed"
    return
  fi
  grep -E "^stat::number_of_executed_units|^Done" "$build/fuzz-artifacts/$t.log" | tail -1 >>"$out"
}

# Up to four targets at a time (each is one process of its own), fewer on a smaller
# machine: FUZZ_JOBS sets it.
cores=$(nproc 2>/dev/null || echo 1)
parallel=${FUZZ_JOBS:-$((cores < 4 ? cores : 4))}
rm -f "$build"/fuzz-artifacts/*.failed
running=0
for t in "${targets[@]}"; do
  if [ "$running" -ge "$parallel" ]; then
    wait -n || true
    running=$((running - 1))
  fi
  run_target "$t" &
  running=$((running + 1))
done
wait
failed=()
for t in "${targets[@]}"; do
  cat "$build/fuzz-artifacts/$t.out"
  [ -f "$build/fuzz-artifacts/$t.failed" ] && failed+=("$(cat "$build/fuzz-artifacts/$t.failed")")
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz targets that found a fault: ${failed[*]} (inputs in $build/fuzz-artifacts/)" >&2
  exit 1
fi
