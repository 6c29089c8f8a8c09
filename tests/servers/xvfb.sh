#!/usr/bin/env bash
# Starts or stops a throwaway X server for the tests that need a real display (keyboard layouts, windows): the
# CTest fixture's, and those a test starts for itself (tests/support/PrivateXServer) in a state directory of its
# own.
# usage: xvfb.sh start|stop STATE_DIR [SCREEN]   (SCREEN as Xvfb takes it, 1280x1024x24 by default)
# On start it writes STATE_DIR/xvfb.env with DISPLAY and XAUTHORITY for the tests. The server listens on a
# local socket only, admits only holders of its cookie, and runs with -noreset so that a keyboard layout set
# with setxkbmap survives the last client leaving.
set -euo pipefail
action=$1
state=$2
screen=${3:-1280x1024x24}
mkdir -p "$state"
dir="$state/xvfb"

stop_server() {
    if [ -f "$dir/pid" ]; then
        pid=$(cat "$dir/pid")
        # Only our own server: the pid may have been reused since.
        if [ -r "/proc/$pid/comm" ] && [ "$(cat "/proc/$pid/comm")" = Xvfb ]; then
            kill "$pid" 2>/dev/null || true
            for _ in $(seq 50); do
                [ -d "/proc/$pid" ] || break
                sleep 0.1
            done
        fi
        rm -f "$dir/pid"
    fi
}

case "$action" in
start)
    command -v Xvfb >/dev/null || { echo "Xvfb not found (install the xvfb package)" >&2; exit 1; }
    command -v xauth >/dev/null || { echo "xauth not found (install the xauth package)" >&2; exit 1; }
    stop_server
    rm -rf "$dir"
    mkdir -p "$dir"
    chmod 700 "$dir"
    auth="$dir/xauthority"
    cookie=$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')
    display=""
    for n in $(seq 90 189); do
        [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] && continue
        : >"$auth"
        xauth -q -f "$auth" add ":$n" . "$cookie"
        setsid Xvfb ":$n" -screen 0 "$screen" -noreset -nolisten tcp -auth "$auth" \
            </dev/null >"$dir/log" 2>&1 &
        pid=$!
        for _ in $(seq 100); do
            if ! kill -0 "$pid" 2>/dev/null; then break; fi
            if DISPLAY=":$n" XAUTHORITY="$auth" setxkbmap -print >/dev/null 2>&1; then
                display=":$n"
                break
            fi
            sleep 0.1
        done
        if [ -n "$display" ]; then
            echo "$pid" >"$dir/pid"
            break
        fi
        # Lost a race for this display number, or the server did not come up: try the next one.
        kill "$pid" 2>/dev/null || true
    done
    [ -n "$display" ] || { echo "could not start Xvfb; last log:" >&2; cat "$dir/log" >&2; exit 1; }
    cat >"$state/xvfb.env" <<ENV
DISPLAY=$display
XAUTHORITY=$auth
ENV
    echo "Xvfb started on $display"
    ;;
stop)
    stop_server
    rm -f "$state/xvfb.env"
    echo "Xvfb stopped"
    ;;
*)
    echo "usage: $0 start|stop STATE_DIR" >&2
    exit 2
    ;;
esac
