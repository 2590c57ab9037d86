# Shared by the shell tests: counts checks and prints the closing line CTest
# shows. Source it; the expect_* helpers read the last run's $rc and the files
# $work/out and $work/err.

passed=0
failed=0

pass() { passed=$((passed + 1)); }
fail() { failed=$((failed + 1)); echo "FAIL: $*"; }

# check DESCRIPTION COMMAND...: passes when COMMAND succeeds; shows its output
# when it does not.
check() {
    local what=$1 log
    shift
    if log=$("$@" 2>&1); then
        pass
    else
        fail "$what"
        printf '%s\n' "$log"
    fi
}

expect_rc() { [ "$rc" -eq "$1" ] && pass || fail "$2: exit $rc, wanted $1 ($(head -c 300 "$work/err"))"; }
expect_same() { cmp -s "$1" "$2" && pass || fail "$3: bytes differ: $(cmp "$1" "$2" 2>&1)"; }
expect_empty() { [ ! -s "$1" ] && pass || fail "$2: not empty: $(head -c 300 "$1")"; }

# finish: the closing line, and the script's status.
finish() {
    echo "$passed passed, $failed failed"
    [ "$failed" -eq 0 ]
}
