#!/usr/bin/env bash
# cross-compare.sh arm64|armhf: the bytes of the Raspberry Pi build against the amd64
# build's. The same two posts into every base kind, and the same door purchase, made
# by both builds with the clock stopped, must leave identical files; each build's
# vdcread must list the other's bases as it lists its own.
set -euo pipefail
cd "$(dirname "$0")/.."
arch="${1:-}"
case "$arch" in
  arm64 | armhf) ;;
  *) echo "usage: $0 arm64|armhf" >&2; exit 2 ;;
esac
jobs="${JOBS:-$(nproc 2>/dev/null || echo 2)}"
scripts/ensure-deps.sh
scripts/cross-deps.sh "$arch"
scripts/cross-binfmt.sh "$arch"
[ -f build/default/CMakeCache.txt ] || cmake --preset default
cmake --build build/default -j "$jobs" --target veldc_cross_bytes_test
[ -f "build/$arch/CMakeCache.txt" ] || cmake --preset "$arch"
cmake --build "build/$arch" -j "$jobs" --target veldchit vdcimprt vdcread vdcdemo veldc_stopped_clock
VELDC_OTHER_BIN="$PWD/build/$arch/bin" build/default/tests/veldc_cross_bytes_test
