#!/usr/bin/env bash
# Builds the Debian package, unpacks it into a temporary root with dpkg -x and runs
# every program in it with --version from there, with nothing of the build on PATH.
# check-package.sh arm64|armhf: the same for a Raspberry Pi package, whose programs
# run in the user-mode emulator; its Architecture field and its machine code are
# checked too.
set -euo pipefail
cd "$(dirname "$0")/.."
native=$(dpkg --print-architecture)
arch="${1:-$native}"
run=()
case "$arch" in
  "$native") machine="" ;;
  arm64) machine="ARM aarch64" run=(qemu-aarch64-static -L /) ;;
  # The hard-float ABI shows in the loader's name.
  armhf) machine="ARM, EABI5.*ld-linux-armhf.so.3" run=(qemu-arm-static -L /) ;;
  *) echo "check-package: unknown architecture $arch" >&2; exit 2 ;;
esac
make package ARCH="$arch"
deb=$(ls build/release/package/veldchit_*_"$arch".deb)
field=$(dpkg-deb -f "$deb" Architecture)
[ "$field" = "$arch" ] || { echo "check-package: $deb says Architecture: $field" >&2; exit 1; }
depends=$(dpkg-deb -f "$deb" Depends)
case "$depends" in
  *libc6*) ;;
  *) echo "check-package: $deb depends on '$depends', not on the C library" >&2; exit 1 ;;
esac
case "$depends" in
  *-cross*) echo "check-package: $deb depends on a cross compiler's library: $depends" >&2; exit 1 ;;
esac
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg -x "$deb" "$root"
before=$(cd "$root" && find . | sort)
programs=("$root"/usr/bin/*)
if [ ! -e "${programs[0]}" ]; then
  echo "check-package: $deb holds no programs" >&2
  exit 1
fi
for p in "${programs[@]}"; do
  name=$(basename "$p")
  if [ -n "$machine" ] && ! file -L "$p" | grep -q "$machine"; then
    echo "check-package: $name is not for $arch: $(file -L "$p")" >&2
    exit 1
  fi
  out=$(cd "$root" && env -i PATH=/usr/bin:/bin "${run[@]}" "$p" --version)
  case "$out" in
    *"$name"*) echo "$out" ;;
    *) echo "check-package: $name --version said: $out" >&2; exit 1 ;;
  esac
  man_page="$root/usr/share/man/man1/$name.1.gz"
  [ -f "$man_page" ] || { echo "check-package: no man page for $name" >&2; exit 1; }
done
for doc in README.md bbs-setup.md copyright; do
  [ -s "$root/usr/share/doc/veldchit/$doc" ] || { echo "check-package: $doc missing" >&2; exit 1; }
done
bridges="$root/usr/share/veldchit/bridges"
for bridge in synchronet-post wwiv-post wwiv-upgrade enigma-post enigma-upgrade; do
  [ -f "$bridges/$bridge" ] && [ -x "$bridges/$bridge" ] ||
    { echo "check-package: bridge $bridge missing or not executable" >&2; exit 1; }
  sh -n "$bridges/$bridge" || { echo "check-package: bridge $bridge does not parse" >&2; exit 1; }
done
[ -s "$bridges/README" ] || { echo "check-package: the bridges' README is missing" >&2; exit 1; }
if [ "$(cd "$root" && find . | sort)" != "$before" ]; then
  echo "check-package: --version left files behind in $root" >&2
  exit 1
fi
echo "check-package: $(basename "$deb") (Depends: $depends) unpacked and run"

# Installed for real (as root, in CI): the tests that need the poster absent must not
# find /usr/bin/vdcimprt, since every test sets the PATH it needs.
if [ "$arch" = "$native" ] && [ "$(id -u)" -eq 0 ] && [ -d build/default ]; then
  dpkg -i "$deb" >/dev/null
  trap 'dpkg -r veldchit >/dev/null 2>&1 || true; rm -rf "$root"' EXIT
  [ -x /usr/bin/vdcimprt ] || { echo "check-package: dpkg -i put no /usr/bin/vdcimprt" >&2; exit 1; }
  ctest --test-dir build/default --output-on-failure -j 8 \
    -R '^(LeavingTest|PurchaseTest|PostingDoorTest|VeldchitTest|RedeemTest|NotifyTest)\.'
  echo "check-package: with the package installed the tests without a poster still pass"
fi
