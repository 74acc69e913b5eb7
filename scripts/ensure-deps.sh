#!/usr/bin/env bash
# Checks the Debian packages a target needs and installs the missing ones when that
# is possible without a password; otherwise prints the exact command to run.
#   ensure-deps.sh build   the programs alone: make install, make package, make demo
#   ensure-deps.sh test    the programs and every test tool (the default)
set -eu
mode="${1:-test}"
case "$mode" in
  build | test) ;;
  *) echo "ensure-deps: unknown target kind $mode (build or test)" >&2; exit 1 ;;
esac
# dpkg-dev and file: make package (dpkg-shlibdeps, and CPack's look at the programs).
packages=(g++ make cmake libncurses-dev dpkg-dev file)
if [ "$mode" = test ]; then
  # Every tool a test runs (tests/support/test_tools.cpp names them): a test whose
  # tool is missing skips, and fails in CI (CI=true).
  packages+=(libgtest-dev libgmock-dev libbenchmark-dev strace tmux python3 faketime clang
    crashmail shellcheck groff-base iproute2 util-linux coreutils)
fi
missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

# Best effort: the independent JAM reader the tests run as a black box. Only its i386
# build reads JAM index records right, so it needs the i386 architecture; where that
# cannot be added, its test skips, also in CI.
if [ "$mode" = test ] &&
  ! dpkg-query -W -f='${Status}' jamnntpd:i386 2>/dev/null | grep -q "install ok installed"; then
  as_root=()
  [ "$(id -u)" -ne 0 ] && as_root=(sudo -n)
  if [ "$(id -u)" -eq 0 ] || { command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; }; then
    echo "Installing the JAM reader for the tests: jamnntpd:i386"
    { "${as_root[@]}" dpkg --add-architecture i386 &&
      "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q &&
      "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q jamnntpd:i386; } ||
      echo "jamnntpd:i386 could not be installed; the JAM reader test skips where the i386 architecture cannot be added, and fails in CI where it can" >&2
  fi
fi

[ ${#missing[@]} -eq 0 ] && exit 0

line="apt-get install -y ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then
  echo "Installing missing packages: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q && apt-get install -y -q "${missing[@]}"
elif command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
  echo "Installing missing packages: ${missing[*]}"
  sudo -n env DEBIAN_FRONTEND=noninteractive apt-get update -q
  sudo -n env DEBIAN_FRONTEND=noninteractive apt-get install -y -q "${missing[@]}"
else
  echo "The build needs these Debian packages: ${missing[*]}" >&2
  echo "Install them with:  sudo apt-get update && sudo $line" >&2
  exit 1
fi
