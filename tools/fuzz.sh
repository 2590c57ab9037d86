#!/usr/bin/env bash
# Builds the libFuzzer target and fuzzes the script generator for a bounded
# time, starting from the committed seeds. Fails if the fuzzer finds anything.
# Usage: tools/fuzz.sh [SECONDS]   (default 60)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}

cmake --preset fuzz
cmake --build --preset fuzz

# New inputs go to a scratch folder; the committed seeds are only read.
out=build/fuzz/run
rm -rf "$out"
mkdir -p "$out/corpus" "$out/artifacts"

status=0
build/fuzz/tests/fuzz/script_fuzz "$out/corpus" tests/fuzz/corpus \
    -max_total_time="$seconds" -max_len=4096 -rss_limit_mb=2048 -timeout=10 \
    -print_final_stats=1 -artifact_prefix="$out/artifacts/" \
    >"$out/log" 2>&1 </dev/null || status=$?

runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$out/log")
if [ "$status" -ne 0 ] || [ -z "$runs" ] || [ -n "$(ls -A "$out/artifacts")" ]; then
    tail -n 60 "$out/log"
    echo "fuzz: FAILED (exit $status); inputs that fail are in $out/artifacts:"
    ls -l "$out/artifacts"
    exit 1
fi
grep -E '^(#[0-9]+ +DONE|Done )' "$out/log" || true
echo "fuzz: $runs executions in ${seconds} s, nothing found ($(ls "$out/corpus" | wc -l) new corpus inputs)"
