#!/usr/bin/env bash
# cross-binfmt.sh arm64|armhf: makes the kernel hand every program of that machine to
# the user-mode emulator (binfmt_misc, with the entry the qemu-user-static package
# ships), so that an emulated program can start another: the door its poster, a test
# the built programs. Needs root the first time; says what to run otherwise.
set -eu
case "${1:-}" in
  arm64) qemu="qemu-aarch64" ;;
  armhf) qemu="qemu-arm" ;;
  *) echo "usage: $0 arm64|armhf" >&2; exit 2 ;;
esac
dir=/proc/sys/fs/binfmt_misc
[ -e "$dir/$qemu" ] && exit 0
if [ "$(id -u)" -eq 0 ]; then
  [ -e "$dir/register" ] || mount -t binfmt_misc binfmt_misc "$dir" || true
  if [ -e "$dir/register" ]; then
    cat "/usr/lib/binfmt.d/$qemu.conf" >"$dir/register" || true
  fi
fi
if [ ! -e "$dir/$qemu" ]; then
  echo "cross-binfmt: the kernel does not start $1 programs in the emulator. As root:" >&2
  echo "  mount -t binfmt_misc binfmt_misc $dir" >&2
  echo "  cat /usr/lib/binfmt.d/$qemu.conf > $dir/register" >&2
  exit 1
fi
