#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds the desk, makes a demo directory and runs the desk on it.
# DIRDESK_DEMO_PERSONS sets the size of the demo directory (default 200000).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

build=${DIRDESK_BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$(nproc)"

demo=${DIRDESK_DEMO_DIR:-$PWD/demo}
if [ ! -f "$demo/chast_am.DB" ]; then
    "$build/tools/dirdesk-data/dirdesk-data" demo "$demo" --persons "${DIRDESK_DEMO_PERSONS:-200000}"
fi
export DIRDESK_DEMO_DIR="$demo"
export DIRDESK_BUILD_DIR="$build"
# With a display: the desk opens on the demo directory. Without one: it runs under a private Xvfb, types a
# sample search and saves a screenshot (the script says where).
exec bash scripts/open-desk.sh "$@"
