#!/usr/bin/env bash
# The Windows zip: the .exe files of the cross build, the man pages as plain text with
# CR LF line ends, and the guides. Usage: package-windows.sh <build dir> <version>
set -eu
build=$1
version=$2
here=$(cd "$(dirname "$0")/.." && pwd)
stage=$build/package/veldchit-$version-windows
rm -rf "$stage"
mkdir -p "$stage/doc"
# Without their debugging sections, which are for the build machine only.
for exe in veldchit vdcimprt vdcutil vdcread vdcsetup vdcdemo; do
  x86_64-w64-mingw32-strip -o "$stage/$exe.exe" "$build/bin/$exe.exe"
done
for page in "$here"/docs/*.1; do
  name=$(basename "$page" .1)
  # Plain text: no bold or underline by overstriking, CR LF for Notepad.
  groff -man -Tascii -P-cbou "$page" | sed 's/$/\r/' > "$stage/doc/${name^^}.TXT"
done
sed 's/$/\r/' "$here/docs/windows.md" > "$stage/README.TXT"
sed 's/$/\r/' "$here/docs/bbs-setup.md" > "$stage/doc/BBSSETUP.TXT"
(cd "$build/package" && rm -f "veldchit-$version-windows.zip" &&
  cmake -E tar cf "veldchit-$version-windows.zip" --format=zip "veldchit-$version-windows")
echo "$build/package/veldchit-$version-windows.zip"
