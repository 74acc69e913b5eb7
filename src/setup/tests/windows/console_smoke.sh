#!/usr/bin/env bash
# vdcsetup.exe in a real console under wine: a tmux window shows it, keys go in as a
# sysop types them, and what the console shows is read back: the message of a window
# too small and Ctrl+C leaving it; the menus in their box glyphs, the DOS shell on the
# console's own screen and the setup's screen after it, the farewell once the setup has
# ended. (Wine's console on a terminal keeps the size it started with, so a window made
# smaller while the setup runs is not tried here.)
# Usage: console_smoke.sh <wine-run.sh> <vdcsetup.exe>
set -eu
wine_run=$1
setup=$2
dir=$(mktemp -d)
export LC_ALL=C.UTF-8
run=0
tm() { tmux -u -f /dev/null -S "$dir/tmux$run.sock" "$@"; }
trap 'tm kill-server 2>/dev/null || true; rm -rf "$dir"' EXIT
cd "$dir"

screen() { tm capture-pane -p; }
# Waits until the window shows `text`, at most `seconds`.
wait_for() {
  local text=$1 seconds=${2:-30}
  for _ in $(seq 1 $((seconds * 4))); do
    screen | grep -qF -- "$text" && return 0
    sleep 0.25
  done
  echo "FAIL: not shown within $seconds s: $text"
  screen
  exit 1
}
keys() {
  for k in "$@"; do
    tm send-keys "$k"
    sleep 0.3
  done
}

# A session of its own for each run, `columns` x `rows`.
start() {
  tm kill-server 2>/dev/null || true
  run=$((run + 1))
  tm new-session -d -x "$1" -y "$2" "'$wine_run' '$setup'; echo EXIT=\$?; sleep 600"
}

start 60 20
wait_for "This screen is too small." 90
wait_for "this one has 60 x 20."
keys C-c
wait_for "EXIT=" 30

start 100 30
wait_for "Esc leads to the Exit menu" 90
wait_for "╔═════════╗"  # the File menu, CP437 box lines shown as their glyphs
wait_for "▒▒▒▒▒▒▒▒"

keys Right Right Right Right
wait_for "Exit w/o Save"
keys Enter  # the DOS shell
wait_for "Microsoft Windows" 60
if screen | grep -qF "Exit w/o Save"; then
  echo "FAIL: the setup's screen is still shown during the shell"
  exit 1
fi
tm send-keys "exit" Enter
wait_for "Exit w/o Save" 30
keys Down Enter
wait_for "EXIT=0" 30
wait_for "■ VDCSetup"  # the farewell after the console's own screen came back
wait_for "Microsoft Windows"
echo "vdcsetup.exe ran in the console"
