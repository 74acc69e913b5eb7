#!/usr/bin/env bash
# The door's local screen in a real console under wine: the caller on standard input
# and output (files), standard error the console of a tmux window. The mirror of the
# caller's screens must show the CP437 line drawings and the status line's glyphs as
# themselves, whatever the console's code page, and with VELDC_CHARSET=CP437 as well.
# Usage: console_smoke.sh <wine-run.sh> <bin dir>
set -eu
wine_run=$1
bin=$2
dir=$(mktemp -d)
export LC_ALL=C.UTF-8
run=0
tm() { tmux -u -f /dev/null -S "$dir/tmux$run.sock" "$@"; }
trap 'tm kill-server 2>/dev/null || true; rm -rf "$dir"' EXIT
cd "$dir"

"$wine_run" "$bin/vdcdemo.exe" 'Z:'"${dir//\//\\}"'\demo' > demo.txt
mkdir node
# DOOR32.SYS naming no open connection: the caller is on standard input and output.
printf '2\r\n999\r\n19200\r\nExample BBS 2.10\r\n37\r\nJane Sample\r\nJinx\r\n50\r\n45\r\n1\r\n3\r\n' \
  > node/DOOR32.SYS
printf 'Q\r\r\r\r' > keys.txt
win_dir='Z:'"${dir//\//\\}"
shown=""
charset=""
fail() {
  echo "FAIL: $1 (VELDC_CHARSET=$charset)"
  echo "$shown"
  exit 1
}
for charset in "" CP437; do
  run=$((run + 1))
  rm -f "$dir/demo/CALLERS.LCK"
  tm new-session -d -x 100 -y 30 \
    "VELDC_CHARSET=$charset '$wine_run' '$bin/veldchit.exe' '-D$win_dir\\demo' '-S$win_dir\\node' < keys.txt > caller.txt; echo EXIT=\$?; sleep 600"
  for _ in $(seq 1 360); do
    tm capture-pane -p | grep -qF "EXIT=" && break
    sleep 0.25
  done
  shown=$(tm capture-pane -p -S -500)
  grep -qF "EXIT=" <<<"$shown" || fail "the door did not end"
  grep -qF "Velda(TM) BBS Online CHIT Registration Door" <<<"$shown" || fail "no mirror of the menu"
  grep -qF "────────────────────" <<<"$shown" || fail "the menu's lines are not shown as lines"
  grep -qF "■ DOOR32.SYS names connection 999" <<<"$shown" || fail "the sysop's note lacks its glyph"
  tm kill-server 2>/dev/null || true
done
echo "the door's local screen showed its glyphs"
