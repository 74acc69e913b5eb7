#!/usr/bin/env bash
# windows-compare.sh: the bytes of the Windows build against the Linux build's. The same
# two posts into every base kind, and the same door purchase, made by both builds with
# the clock stopped (the Linux build's stopped clock preloaded into wine's own processes,
# whose time is the host's), must leave identical files; each build's vdcread must list
# the other's bases as it lists its own.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs="${JOBS:-$(nproc 2>/dev/null || echo 2)}"
scripts/ensure-deps.sh
scripts/ensure-windows-deps.sh
[ -f build/default/CMakeCache.txt ] || cmake --preset default
cmake --build build/default -j "$jobs" --target veldc_cross_bytes_test
[ -f build/windows/CMakeCache.txt ] || cmake --preset windows
cmake --build build/windows -j "$jobs" --target veldchit vdcimprt vdcread vdcdemo veldc_line_relay
# A prefix of its own: its wineserver runs on the stopped clock too, and no other run
# of the Windows tests shares it.
export VELDC_WINEPREFIX="$PWD/build/windows/wineprefix-compare"
VELDC_OTHER_BIN="$PWD/build/windows/bin" VELDC_OTHER_RUNNER="$PWD/scripts/wine-run.sh" \
  VELDC_OTHER_RELAY="$PWD/build/windows/tests/veldc_line_relay.exe" \
  build/default/tests/veldc_cross_bytes_test
