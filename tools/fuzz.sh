#!/usr/bin/env bash
# Builds the libFuzzer targets and fuzzes the script generator and the export
# reader, each for half of a bounded time, starting from the committed seeds
# (the reader's are the real exports its tests use). Fails if either fuzzer
# finds anything.
# Usage: tools/fuzz.sh [SECONDS]   (default 60, shared by the two targets)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
script_seconds=$(( (seconds + 1) / 2 ))
router_seconds=$(( seconds - script_seconds ))
(( router_seconds > 0 )) || router_seconds=1

cmake --preset fuzz
cmake --build --preset fuzz

# New inputs go to a scratch folder; the committed seeds are only read.
out=build/fuzz/run
rm -rf "$out"

# fuzz NAME SECONDS MAX_LEN SEEDS
fuzz() {
    local name=$1 time=$2 max_len=$3 seeds=$4 dir="$out/$1" status=0 runs
    mkdir -p "$dir/corpus" "$dir/artifacts"
    "build/fuzz/tests/fuzz/$name" "$dir/corpus" "$seeds" \
        -max_total_time="$time" -max_len="$max_len" -rss_limit_mb=2048 -timeout=10 \
        -print_final_stats=1 -artifact_prefix="$dir/artifacts/" \
        >"$dir/log" 2>&1 </dev/null || status=$?
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$dir/log")
    if [ "$status" -ne 0 ] || [ -z "$runs" ] || [ -n "$(ls -A "$dir/artifacts")" ]; then
        tail -n 60 "$dir/log"
        echo "fuzz: $name FAILED (exit $status); inputs that fail are in $dir/artifacts:"
        ls -l "$dir/artifacts"
        return 1
    fi
    grep -E '^(#[0-9]+ +DONE|Done )' "$dir/log" || true
    echo "fuzz: $name: $runs executions in ${time} s, nothing found ($(ls "$dir/corpus" | wc -l) new corpus inputs)"
}

failed=0
fuzz script_fuzz "$script_seconds" 4096 tests/fuzz/corpus || failed=1
fuzz router_fuzz "$router_seconds" 16384 tests/router/fixtures || failed=1
exit "$failed"
