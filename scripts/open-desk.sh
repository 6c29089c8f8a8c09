#!/usr/bin/env bash
# Opens the desk on the demo directory (the last step of the README's run command).
#
#   scripts/open-desk.sh [--edition a|b] [--window persons|enterprise] [--search TEXT] [--screenshot FILE]
#                        [--headless] [--screen WIDTHxHEIGHT]
#
# With a display it runs the program. Without one (or with --headless) it starts a private Xvfb with a small
# window manager, runs the program there, types one sample search, saves a screenshot and says where. --screen
# gives the private X server's size (1024x768 unless said otherwise).
# The demo directory is ./demo or $DIRDESK_DEMO_DIR, made with `dirdesk-data demo` when it holds no tables;
# the build is ./build or $DIRDESK_BUILD_DIR.
set -euo pipefail

caller=$PWD
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
build=$(cd "${DIRDESK_BUILD_DIR:-build}" 2>/dev/null && pwd) || { echo "no build directory: build first" >&2; exit 1; }
edition=a
window=persons
search=""
screenshot=""
headless=0
screen=1024x768
while [ $# -gt 0 ]; do
    case "$1" in
    --edition) edition=$2; shift 2 ;;
    --window) window=$2; shift 2 ;;
    --search) search=$2; shift 2 ;;
    --screenshot) screenshot=$(cd "$caller" && realpath -m -- "$2"); shift 2 ;;
    --headless) headless=1; shift ;;
    --screen) screen=$2; shift 2 ;;
    -h | --help) sed -n '2,11p' "$0"; exit 0 ;;
    *) echo "unknown option: $1" >&2; exit 2 ;;
    esac
done
case "$edition" in a | b) ;; *) echo "--edition is a or b" >&2; exit 2 ;; esac
case "$window" in persons | enterprise) ;; *) echo "--window is persons or enterprise" >&2; exit 2 ;; esac
[[ "$screen" =~ ^[0-9]+x[0-9]+$ ]] || { echo "--screen is WIDTHxHEIGHT, for instance 1280x1024" >&2; exit 2; }

program=$build/app/dirdesk-$edition
[ -x "$program" ] || { echo "$program not found: build first (cmake -S . -B build -G Ninja && ninja -C build)" >&2; exit 1; }

data=${DIRDESK_DEMO_DIR:-$root/demo}
if [ ! -f "$data/chast_am.DB" ] || [ ! -f "$data/firsttable_am.DB" ]; then
    tool=$build/tools/dirdesk-data/dirdesk-data
    [ -x "$tool" ] || { echo "$tool not found: build first" >&2; exit 1; }
    echo "Making the demo directory in $data ..."
    "$tool" demo "$data"
fi
data=$(cd "$data" && pwd)
# The demo tool writes an INI file naming the directory as firms1; a directory made otherwise gets one here.
config=$data/dirdesk.conf
if [ ! -f "$config" ]; then
    config=$build/demo.conf
    printf '[firms1]\ndriver=sqlite\npath=%s\n' "$data" >"$config"
fi
export DIRDESK_CONFIG=$config

# The desk runs in its data directory, where its help file lies.
cd "$data"
if [ "$headless" = 0 ] && [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    exec "$program"
fi

for tool in Xvfb xdotool scrot; do
    command -v "$tool" >/dev/null || { echo "$tool is needed without a display (apt-get install xvfb xdotool scrot)" >&2; exit 1; }
done

work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# A private X server on a Unix socket only; it picks a free display number itself.
Xvfb -displayfd 3 -screen 0 "${screen}x24" -nolisten tcp -noreset 3>"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "Xvfb did not start:" >&2; cat "$work/xvfb.log" >&2; exit 1; }
export DISPLAY=:$(head -n1 "$work/display")
unset WAYLAND_DISPLAY
export QT_QPA_PLATFORM=xcb
if command -v openbox >/dev/null; then
    openbox >/dev/null 2>&1 &
    pids+=($!)
    sleep 0.5
fi

# Boxes (edition A's start-up check without an update server, say) are written down instead of waiting for a
# click that never comes; they are shown at the end.
export DIRDESK_ANSWER_BOXES=$work/boxes
"$program" >"$work/program.log" 2>&1 &
pids+=($!)
wid=$(timeout 20 xdotool search --sync --onlyvisible --name '^Справочная служба - частные лица$' | head -n1) || {
    echo "the window did not appear:" >&2; cat "$work/program.log" >&2; exit 1; }
sleep 0.5

# Each window puts the focus into its name field when it is first shown.
xdotool windowactivate --sync "$wid" 2>/dev/null || true
if [ "$window" = persons ]; then
    [ -n "$search" ] || search="Иванов"
else
    # F11 switches to the enterprise window.
    xdotool key F11
    title='^Справочная служба - предприятия$'
    wid=$(timeout 20 xdotool search --sync --onlyvisible --name "$title" | head -n1)
    sleep 0.5
    [ -n "$search" ] || search="Администрация"
fi
sleep 0.3
xdotool type --delay 60 "$search"
xdotool key Return
sleep 1.5

[ -n "$screenshot" ] || screenshot=$build/screenshots/$([ "$window" = persons ] && echo form1 || echo form2)-$edition.png
mkdir -p "$(dirname "$screenshot")"
scrot --overwrite "$screenshot" 2>/dev/null || scrot "$screenshot"
if [ -s "$work/boxes" ]; then
    echo "Message boxes the desk showed (answered with OK):"
    cat "$work/boxes"
fi
echo "Searched \"$search\" in the $window window of edition ${edition^^} on $data."
echo "Screenshot: $screenshot"
