#!/usr/bin/env bash
# Sets up, builds and runs every test: the dev build's tests, the format
# check, the same tests under AddressSanitizer and UBSan, the Windows build
# under wine and a bounded fuzzing run. Each step runs even when an earlier
# one failed; the last line counts the steps that passed and failed.
set -uo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh --test || exit 1

passed=0
failed=0
summary=()

# step NAME COMMAND...: runs one step and records its result and time.
step() {
    local name=$1 start=$SECONDS status=0
    shift
    echo
    echo "=== $name ==="
    "$@" || status=$?
    local took=$((SECONDS - start))
    if [ "$status" -eq 0 ]; then
        passed=$((passed + 1))
        summary+=("$(printf '%-28s passed  %4d s' "$name" "$took")")
    else
        failed=$((failed + 1))
        summary+=("$(printf '%-28s FAILED  %4d s (exit %d)' "$name" "$took" "$status")")
    fi
    echo "=== $name: exit $status after $took s ==="
}

preset() { cmake --preset "$1" && cmake --build --preset "$1" && ctest --preset "$1"; }

step "dev build and tests" preset dev
step "format check" bash tools/check-format.sh
step "asan build and tests" preset asan
step "windows build under wine" preset mingw
step "fuzzing" bash tools/fuzz.sh 60

echo
echo "=== summary ($SECONDS s in all) ==="
printf '%s\n' "${summary[@]}"
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
