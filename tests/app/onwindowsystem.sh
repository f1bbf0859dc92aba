#!/usr/bin/env bash
# Runs one test program on a window system of its own, started for the run and stopped after it:
#   openbox   Xvfb with Debian's openbox managing it: frames arrive after a window maps
#   wayland   weston's headless back end, the program a native Wayland client (Qt draws its own
#             decorations, and the compositor tells no client where its windows are)
#   wayland-seat  the same, but weston runs on an Xvfb of its own, which gives it a seat (a
#             keyboard and a pointer); the headless back end has none
# Usage: onwindowsystem.sh openbox|wayland|wayland-seat PROGRAM [ARGUMENTS...]
set -euo pipefail
system=$1
shift
work=$(mktemp -d "${TMPDIR:-/tmp}/tarnivo-ws.XXXXXX")
pids=()
cleanup() {
    # Last started first: a client of a server goes before the server.
    local index
    for ((index = ${#pids[@]} - 1; index >= 0; index--)); do
        kill "${pids[index]}" 2>/dev/null || true
        wait "${pids[index]}" 2>/dev/null || true
    done
    rm -rf "$work"
}
trap cleanup EXIT

wait_for() {
    local _
    for _ in $(seq 100); do
        eval "$1" && return 0
        sleep 0.1
    done
    echo "onwindowsystem: $2 did not start" >&2
    exit 1
}

start_xvfb() {
    # Xvfb writes the display number it picked once it accepts connections.
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
    pids+=($!)
    wait_for '[ -s "$work/display" ]' Xvfb
    export DISPLAY=":$(cat "$work/display")"
}

start_weston() {
    export XDG_RUNTIME_DIR="$work/runtime"
    mkdir -m 700 "$XDG_RUNTIME_DIR"
    weston --backend="$1" --socket=wayland-tarnivo --width=1280 --height=1024 \
        --idle-time=0 --no-config >"$work/weston.log" 2>&1 &
    pids+=($!)
    wait_for '[ -S "$XDG_RUNTIME_DIR/wayland-tarnivo" ]' weston
    unset DISPLAY
    export WAYLAND_DISPLAY=wayland-tarnivo QT_QPA_PLATFORM=wayland
}

case "$system" in
openbox)
    start_xvfb
    openbox --sm-disable --config-file /etc/xdg/openbox/rc.xml >"$work/openbox.log" 2>&1 &
    pids+=($!)
    # A window manager owns the screen's WM_S0 selection once it runs.
    wait_for 'xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"' openbox
    ;;
wayland)
    start_weston headless-backend.so
    ;;
wayland-seat)
    start_xvfb
    start_weston x11-backend.so
    ;;
*)
    echo "onwindowsystem: unknown window system $system" >&2
    exit 2
    ;;
esac

status=0
"$@" || status=$?
exit "$status"
