#!/usr/bin/env bash
# Runs a Windows program of the cross build under wine64, headless and quiet, in a Wine
# prefix of the build's own (VELDC_WINEPREFIX, else build/windows/wineprefix).
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
export WINEPREFIX=${VELDC_WINEPREFIX:-$here/build/windows/wineprefix}
export WINEDEBUG=-all
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
unset DISPLAY WAYLAND_DISPLAY
wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
exec "$wine" "$@"
