#!/usr/bin/env bash
# cross-deps.sh ARCH...: checks what the ARM cross builds need (arm64, armhf) and
# installs what is missing when that is possible without a password: Debian's cross
# compiler, the user-mode emulator that runs the tests, and the target's libraries
# from multiarch. Otherwise prints the exact commands to run.
set -eu
[ $# -gt 0 ] || { echo "usage: $0 arm64|armhf..." >&2; exit 2; }

packages=(qemu-user-static dpkg-dev file)
arches=()
for arch in "$@"; do
  case "$arch" in
    arm64) triplet=aarch64-linux-gnu ;;
    armhf) triplet=arm-linux-gnueabihf ;;
    *) echo "cross-deps: unknown architecture '$arch' (arm64 or armhf)" >&2; exit 2 ;;
  esac
  arches+=("$arch")
  # libstdc++6 and libgcc-s1 of the target let dpkg-shlibdeps name the target's own
  # packages in the dependencies rather than the cross compiler's copies.
  packages+=("g++-$triplet" "libncurses-dev:$arch" "libgtest-dev:$arch" "libgmock-dev:$arch"
             "libstdc++6:$arch" "libgcc-s1:$arch")
done

installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }

missing=()
for p in "${packages[@]}"; do installed "$p" || missing+=("$p"); done
new_arches=()
for arch in "${arches[@]}"; do
  dpkg --print-foreign-architectures | grep -qx "$arch" || new_arches+=("$arch")
done
[ ${#missing[@]} -eq 0 ] && [ ${#new_arches[@]} -eq 0 ] && exit 0

as_root=()
if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
    as_root=(sudo -n)
  else
    echo "The cross builds need these Debian packages: ${missing[*]}" >&2
    for arch in "${new_arches[@]}"; do echo "  sudo dpkg --add-architecture $arch" >&2; done
    echo "  sudo apt-get update && sudo apt-get install -y ${missing[*]}" >&2
    exit 1
  fi
fi
apt=("${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 -q)
for arch in "${new_arches[@]}"; do
  echo "Adding the package architecture $arch"
  "${as_root[@]}" dpkg --add-architecture "$arch"
done
echo "Installing for the cross builds: ${missing[*]}"
# A new architecture has no package list yet; otherwise try the current lists first.
if [ ${#new_arches[@]} -gt 0 ] || ! "${apt[@]}" install -y --no-install-recommends "${missing[@]}"; then
  "${apt[@]}" update
  "${apt[@]}" install -y --no-install-recommends "${missing[@]}"
fi
