#!/usr/bin/env bash
# The programs build and install with the build tools alone:
#  - the release tree (make install, package and demo build there) is configured with
#    BUILD_TESTING=OFF and with GoogleTest and Google Benchmark made unfindable, and
#    builds every program and no test;
#  - make install DESTDIR=... with a package manager that only records its calls
#    (dpkg-query finds nothing installed; apt-get, dpkg and sudo write down what they
#    were asked) asks for no test tool, and the programs it installs are stripped.
set -euo pipefail
cd "$(dirname "$0")/.."
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "check-install: $*" >&2; exit 1; }
programs=(veldchit vdcimprt vdcutil vdcread vdcsetup vdcdemo)

make programs >/dev/null
cache=build/release/CMakeCache.txt
for setting in BUILD_TESTING=OFF CMAKE_DISABLE_FIND_PACKAGE_GTest=ON \
  CMAKE_DISABLE_FIND_PACKAGE_benchmark=ON; do
  grep -q "^${setting%%=*}:[A-Z]*=${setting#*=}\$" "$cache" ||
    fail "the release tree is not configured with $setting"
done
for p in "${programs[@]}"; do
  [ -x "build/release/bin/$p" ] || fail "BUILD_TESTING=OFF did not build $p"
done
tests=$(find build/release -type f -name '*_tests' | head -n 1)
[ -z "$tests" ] || fail "BUILD_TESTING=OFF built a test program: $tests"
echo "check-install: the programs build without GoogleTest and Google Benchmark"

fake="$work/fake-bin"
calls="$work/calls"
mkdir -p "$fake"
touch "$calls"
for tool in apt-get dpkg sudo; do
  printf '#!/bin/sh\necho "%s $*" >> "%s"\n' "$tool" "$calls" >"$fake/$tool"
done
printf '#!/bin/sh\necho "dpkg-query $*" >> "%s"\nexit 1\n' "$calls" >"$fake/dpkg-query"
# As root, so that the script would install what it finds missing.
printf '#!/bin/sh\n[ "$1" = -u ] && { echo 0; exit 0; }\nexec /usr/bin/id "$@"\n' >"$fake/id"
chmod +x "$fake"/*
PATH="$fake:$PATH" make install DESTDIR="$work/root" PREFIX=/usr >"$work/install.log" 2>&1 ||
  { cat "$work/install.log" >&2; fail "make install failed"; }
grep -q '^apt-get .*install.* g++' "$calls" || fail "the recorder saw no install of the build tools"
for tool in libgtest-dev libgmock-dev libbenchmark-dev strace tmux faketime clang crashmail \
  jamnntpd i386; do
  if grep -q -- "$tool" "$calls"; then
    grep -- "$tool" "$calls" >&2
    fail "make install asked for the test tool $tool"
  fi
done
for p in "${programs[@]}"; do
  installed="$work/root/usr/bin/$p"
  [ -x "$installed" ] || fail "make install did not install $p"
  case "$(file -b "$installed")" in
    *", stripped"*) ;;
    *) fail "$p is installed unstripped: $(file -b "$installed")" ;;
  esac
done
echo "check-install: make install asked only for build tools; $(du -sh "$work/root/usr/bin" | cut -f1) of stripped programs"
