#!/usr/bin/env bash
# make demo: writes a sample installation under the build tree, runs the door there in
# local mode as a sysop would try it at the console, and then shows what it did: the
# log, the caller's balance and the messages the door posted.
set -euo pipefail

build="${1:-build/default}"
build="$(cd "$build" && pwd)"
bin="$build/bin"
demo="$build/demo-door"

for program in vdcdemo veldchit vdcimprt vdcread; do
  if [ ! -x "$bin/$program" ]; then
    echo "run-demo: $bin/$program is missing; run 'make demo' (it builds first)." >&2
    exit 1
  fi
done

# A fresh installation every time, so the listed IDs are all still valid.
rm -rf "$demo"
"$bin/vdcdemo" "$demo"

# The door finds the poster on PATH; the installation names its files as C:\...,
# and drive C: is the demo directory.
export PATH="$bin:$PATH"
export VELDC_DRIVE_C="$demo"

echo
echo "The door runs in local mode in $demo"
echo "(type any name at its prompt; Q at the menu leaves, and offers the refund)."
if [ -t 0 ]; then
  read -r -s -n 1 -p "Note the IDs above, then press a key to start the door... " || true
  echo
fi

status=0
(cd "$demo" && "$bin/veldchit" -LOCAL '-DC:\') || status=$?

heading() { printf '\n%s\n' "== $1"; }
heading "The door ended with errorlevel $status"
for log in "$demo"/VDC*.LOG; do
  [ -f "$log" ] || continue
  heading "The last lines of its log, $(basename "$log")"
  tail -n 15 "$log" | tr -d '\r'
done
heading "Balances"
"$bin/vdcdemo" -summary "$demo"
heading "Messages in board 1 of the Hudson base $demo/MSGBASE/"
if "$bin/vdcread" "-AH001$demo/MSGBASE/" 2>/dev/null; then
  echo
  echo "Show one with: $bin/vdcread -AH001$demo/MSGBASE/ <number>   (or --all)"
else
  echo "No message was posted (none is, until a caller buys an upgrade or asks for a refund)."
fi
