#!/usr/bin/env bash
# Runs a Windows test program under Wine on an X server of its own, in a Wine prefix made for the
# run and removed after it. Usage: runwine.sh WINE PROGRAM.exe [ARGUMENTS...]
set -euo pipefail
wine=$1
shift
work=$(mktemp -d "${TMPDIR:-/tmp}/tarnivo-wine.XXXXXX")
xvfb_pid=
# The server lies beside the loader (/usr/lib/wine) or on the PATH.
wineserver=$(dirname "$wine")/wineserver
[ -x "$wineserver" ] || wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver)
cleanup() {
    WINEPREFIX="$work/prefix" "$wineserver" -k 2>/dev/null || true
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

# Xvfb writes the display number it picked once it accepts connections.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb_pid=$!
for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    sleep 0.1
done
[ -s "$work/display" ] || { echo "Xvfb did not start" >&2; exit 1; }

export DISPLAY=":$(cat "$work/display")" WINEPREFIX="$work/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
start=$(date +%s.%N)
"$wine" wineboot --init >/dev/null 2>&1
echo "INFO Wine prefix made in $(awk -v a="$start" -v b="$(date +%s.%N)" 'BEGIN { printf "%.1f", b - a }') s"
"$wine" "$@"
