#!/usr/bin/env bash
# make demo: writes a sample installation under the build tree and runs the door there
# in local mode, as a sysop would try it at the console.
set -euo pipefail

build="${1:-build/default}"
build="$(cd "$build" && pwd)"
demo="$build/demo-door"

if [ ! -x "$build/bin/vdcdemo" ]; then
  echo "run-demo: $build/bin/vdcdemo is missing; run 'make demo' (it builds first)." >&2
  exit 1
fi

# A fresh installation every time, so the listed IDs are all still valid.
rm -rf "$demo"
mkdir -p "$demo"
"$build/bin/vdcdemo" "$demo"

if [ ! -x "$build/bin/veldchit" ]; then
  echo >&2
  echo "run-demo: the door ($build/bin/veldchit) is not built: it needs the door kit," >&2
  echo "          which this checkout does not have yet." >&2
  exit 1
fi

# The installation names its files as C:\...; drive C: is the demo directory.
export VELDC_DRIVE_C="$demo"
echo
echo "Starting the door in local mode in $demo"
echo "(its log is $demo/VDC001.LOG; press Q at the menu to leave)"
echo
cd "$demo"
exec "$build/bin/veldchit" -LOCAL '-DC:\'
