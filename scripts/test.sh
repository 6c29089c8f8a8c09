#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds the desk and runs every test through CTest; builds the Debian
# package, installs it and tries the installed programs (scripts/package.sh); then builds the same suite with
# AddressSanitizer and UndefinedBehaviorSanitizer and runs it again, and runs every fuzz target for a bounded
# time. The servers the tests use (PostgreSQL, FTP, Xvfb) are started by CTest fixtures on loopback and
# stopped afterwards.
#   DIRDESK_TEST_STAGES  which of "plain package sanitize fuzz" to run (default: all four, in that order)
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

jobs=$(nproc)
stages=" ${DIRDESK_TEST_STAGES:-plain package sanitize fuzz} "
stamp() { echo "== $(date +%T) $*"; }

if [[ $stages == *" plain "* ]]; then
    build=${DIRDESK_BUILD_DIR:-build}
    stamp "plain build in $build"
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDIRDESK_WERROR=ON >/dev/null
    cmake --build "$build" -j "$jobs"
    (cd "$build" && ctest --output-on-failure -j "$jobs")
fi

if [[ $stages == *" package "* ]]; then
    stamp "package"
    bash scripts/package.sh
fi

if [[ $stages == *" sanitize "* ]]; then
    # -O1 keeps the instrumented build and its run short; the benchmark is not part of the suite.
    build=${DIRDESK_SANITIZE_BUILD_DIR:-build-asan}
    stamp "sanitizer build in $build"
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g" \
        -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g" -DDIRDESK_WERROR=ON -DDIRDESK_SANITIZE=ON -DDIRDESK_BUILD_BENCH=OFF >/dev/null
    cmake --build "$build" -j "$jobs"
    (cd "$build" && ctest --output-on-failure -j "$jobs")
fi

if [[ $stages == *" fuzz "* ]]; then
    stamp "fuzzing"
    bash scripts/fuzz.sh
fi
stamp "done"
