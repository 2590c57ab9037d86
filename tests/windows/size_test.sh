#!/usr/bin/env bash
# Each program stays one small download: every PROGRAM under its LIMIT bytes.
# Usage: size_test.sh PROGRAM LIMIT [PROGRAM LIMIT ...]
set -u
status=0
while [ $# -ge 2 ]; do
    size=$(stat -c %s "$1") || { status=1; shift 2; continue; }
    if [ "$size" -lt "$2" ]; then
        echo "ok $(basename "$1"): $size bytes, under $2"
    else
        echo "FAIL $(basename "$1"): $size bytes, not under $2"
        status=1
    fi
    shift 2
done
exit $status
