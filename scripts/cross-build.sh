#!/usr/bin/env bash
# cross-build.sh ARCH package|test: the Raspberry Pi builds (ARCH arm64 or armhf), in
# build/ARCH, one configure per architecture.
#   package  builds the programs and writes veldchit_<version>_ARCH.deb into
#            build/release/package/, beside the amd64 one
#   test     builds the programs and the test programs that run in the emulator, and
#            runs them there with ctest
set -euo pipefail
cd "$(dirname "$0")/.."
arch="${1:-}"
what="${2:-}"
case "$arch" in
  arm64 | armhf) ;;
  *) echo "usage: $0 arm64|armhf package|test" >&2; exit 2 ;;
esac
case "$what" in package | test) ;; *) echo "usage: $0 $arch package|test" >&2; exit 2 ;; esac
jobs="${JOBS:-$(nproc 2>/dev/null || echo 2)}"
# What the package holds (cmake/install.cmake).
programs=(veldchit vdcimprt vdcutil vdcread vdcsetup vdcdemo)

scripts/cross-deps.sh "$arch"
[ -f "build/$arch/CMakeCache.txt" ] || cmake --preset "$arch"

if [ "$what" = package ]; then
  cmake --build "build/$arch" -j "$jobs" --target "${programs[@]}"
  # dpkg-shlibdeps finds the target's libraries in their multiarch folders and names
  # their packages in the dependencies.
  (cd "build/$arch" && cpack -G DEB -B "$PWD/../release/package")
  ls "build/release/package/veldchit_"*"_$arch.deb"
  exit 0
fi

# The programs the tests start run in the emulator too.
scripts/cross-binfmt.sh "$arch"

# Every test program of the cross preset: the libraries it lists in VELDC_TEST_ONLY.
tests=$(sed -n 's/^VELDC_TEST_ONLY:STRING=//p' "build/$arch/CMakeCache.txt" | tr ';' '\n' | sed 's/$/_tests/')
# shellcheck disable=SC2086
cmake --build "build/$arch" -j "$jobs" --target "${programs[@]}" $tests
ctest --preset "$arch" -j "$jobs"
