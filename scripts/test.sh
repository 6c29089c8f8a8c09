#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds the desk and runs every test through CTest. The servers the tests
# use (PostgreSQL, FTP, Xvfb) are started by CTest fixtures on loopback and stopped afterwards.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

jobs=$(nproc)
build=${DIRDESK_BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$jobs"
(cd "$build" && ctest --output-on-failure -j "$jobs")
