#!/usr/bin/env bash
# Checks the Debian packages the build needs and installs the missing ones when
# that is possible without a password; otherwise prints the exact command to run.
set -eu
packages=(g++ make cmake libgtest-dev libgmock-dev libbenchmark-dev libncurses-dev strace tmux python3 clang)
missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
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
