#!/usr/bin/env bash
# Checks the Debian packages the build needs and installs the missing ones when
# that is possible without a password; otherwise prints the exact command to run.
set -eu
packages=(g++ make cmake libgtest-dev libgmock-dev libbenchmark-dev libncurses-dev strace tmux python3 dpkg-dev file faketime clang)
# Tools only some tests use; a test whose tool could not be installed skips and says why.
optional=(crashmail shellcheck)
missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

# Best effort: the independent JAM reader the tests run as a black box. Only its i386
# build reads JAM index records right; without it those tests skip.
if ! dpkg-query -W -f='${Status}' jamnntpd:i386 2>/dev/null | grep -q "install ok installed"; then
  as_root=()
  [ "$(id -u)" -ne 0 ] && as_root=(sudo -n)
  if [ "$(id -u)" -eq 0 ] || { command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; }; then
    echo "Installing the JAM reader for the tests: jamnntpd:i386"
    { "${as_root[@]}" dpkg --add-architecture i386 &&
      "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q &&
      "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q jamnntpd:i386; } ||
      echo "jamnntpd:i386 could not be installed; the JAM reader tests will be skipped" >&2
  fi
fi

install_optional() {
  local want=()
  for p in "${optional[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || want+=("$p")
  done
  [ ${#want[@]} -eq 0 ] && return 0
  [ "$(id -u)" -eq 0 ] || return 0
  echo "Installing test tools: ${want[*]}"
  DEBIAN_FRONTEND=noninteractive apt-get install -y -q "${want[@]}" ||
    { apt-get update -q && DEBIAN_FRONTEND=noninteractive apt-get install -y -q "${want[@]}"; } ||
    echo "Could not install ${want[*]}; the tests that need them will skip" >&2
}
trap install_optional EXIT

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
