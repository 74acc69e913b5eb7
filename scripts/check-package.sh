#!/usr/bin/env bash
# Builds the Debian package, unpacks it into a temporary root with dpkg -x and runs
# every program in it with --version from there, with nothing of the build on PATH.
set -euo pipefail
cd "$(dirname "$0")/.."
make package
deb=$(ls build/release/package/veldchit_*.deb)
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
  out=$(cd "$root" && env -i PATH=/usr/bin:/bin "$p" --version)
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
echo "check-package: $(basename "$deb") unpacked and run"

# Installed for real (as root, in CI): the tests that need the poster absent must not
# find /usr/bin/vdcimprt, since every test sets the PATH it needs.
if [ "$(id -u)" -eq 0 ] && [ -d build/default ]; then
  dpkg -i "$deb" >/dev/null
  trap 'dpkg -r veldchit >/dev/null 2>&1 || true; rm -rf "$root"' EXIT
  [ -x /usr/bin/vdcimprt ] || { echo "check-package: dpkg -i put no /usr/bin/vdcimprt" >&2; exit 1; }
  ctest --test-dir build/default --output-on-failure -j 8 \
    -R '^(LeavingTest|PurchaseTest|PostingDoorTest|VeldchitTest|RedeemTest|NotifyTest)\.'
  echo "check-package: with the package installed the tests without a poster still pass"
fi
