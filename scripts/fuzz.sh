#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in their own build directory and runs each for a bounded time on a
# copy of its seed corpus (fuzz/corpus/TARGET). Fails when a target finds a crash, a leak, a timeout or a
# broken property; the input that did it is kept in the build directory and named in the output.
#   DIRDESK_FUZZ_SECONDS  time per target (default 30)
#   DIRDESK_FUZZ_SEED  libFuzzer seed (default 1, so that a run can be repeated; 0 picks one at random)
#   DIRDESK_FUZZ_BUILD_DIR  build directory (default build-fuzz)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${DIRDESK_FUZZ_SECONDS:-30}
seed=${DIRDESK_FUZZ_SEED:-1}
build=${DIRDESK_FUZZ_BUILD_DIR:-build-fuzz}
jobs=$(nproc)
targets=(fuzz_search_patterns fuzz_ftp_reply fuzz_netrc fuzz_csv_rows fuzz_alias_file fuzz_name_lists)

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g" \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DDIRDESK_WERROR=ON -DDIRDESK_FUZZ=ON -DDIRDESK_BUILD_TESTS=OFF -DDIRDESK_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j "$jobs" --target fuzzers

export ASAN_OPTIONS=halt_on_error=1:detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
failed=()
summary=()
for target in "${targets[@]}"; do
    work="$build/fuzz-run/$target"
    rm -rf "$work"
    mkdir -p "$work/corpus" "$work/artifacts"
    log="$work/log"
    echo "== $target: ${seconds} s"
    # New inputs go into the copy; the checked-in seeds stay as they are.
    if "$build/fuzz/$target" -seed="$seed" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=4096 \
        -print_final_stats=1 -artifact_prefix="$work/artifacts/" "$work/corpus" "fuzz/corpus/$target" >"$log" 2>&1; then
        done_line=$(grep -E '^#[0-9]+.*DONE' "$log" | tail -1 || true)
        execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
        rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")
        cov=$(sed -n 's/.* cov: \([0-9]*\).*/\1/p' <<<"$done_line")
        ft=$(sed -n 's/.* ft: \([0-9]*\).*/\1/p' <<<"$done_line")
        corpus=$(sed -n 's/.* corp: \([0-9]*\/[0-9A-Za-z]*\).*/\1/p' <<<"$done_line")
        summary+=("$(printf '%-22s %10s runs %8s exec/s  cov %6s  ft %6s  corpus %s' "$target" "$execs" "$rate" "$cov" "$ft" "$corpus")")
    else
        failed+=("$target")
        tail -60 "$log"
        echo "== $target FAILED; the input is in $work/artifacts/:"
        ls -l "$work/artifacts/"
    fi
done
echo "== fuzzing summary (${seconds} s per target, seed $seed)"
printf '%s\n' "${summary[@]}"
if [ ${#failed[@]} -ne 0 ]; then
    echo "fuzz targets failed: ${failed[*]}"
    exit 1
fi
