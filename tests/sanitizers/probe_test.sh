#!/usr/bin/env bash
# Runs sanitizer_probe with one planted fault and passes only when the
# sanitizer stops the program with a report naming our function.
# Usage: probe_test.sh PATH/TO/sanitizer_probe FAULT REPORT FUNCTION
set -u
log=$(mktemp)
trap 'rm -f "$log"' EXIT
"$1" "$2" >/dev/null 2>"$log" </dev/null
rc=$?
if [ "$rc" -ne 0 ] && grep -q -F -- "$3" "$log" && grep -q -F -- "$4" "$log"; then
    echo "$2: reported ($3, in $4)"
    exit 0
fi
echo "FAIL: $2: exit $rc, wanted a '$3' report naming $4; the probe printed:"
cat "$log"
exit 1
