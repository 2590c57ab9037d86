#!/usr/bin/env bash
# Start-up of the Windows tolvane.exe against a bare Win32 window of the same
# size, both under wine: time from launch until the window is mapped. Both
# run in turns on one Xvfb and one warm wine server, so the cost of starting
# wine itself falls on both alike.
# Usage: startup_bench_wine.sh [RUNS] [BUILD_DIR]   (defaults: 15, build/mingw)
set -euo pipefail
here=$(dirname "${BASH_SOURCE[0]}")
source "$here/../tests/support/xvfb.sh"
source "$here/../tests/windows/wine_prefix.sh"
runs=${1:-15}
build=${2:-build/mingw}
tolvane="$build/app/tolvane.exe"
bare="$build/bench/bare_window_win32.exe"
for bin in "$tolvane" "$bare"; do
    [ -f "$bin" ] || { echo "no $bin: cmake --preset mingw && cmake --build --preset mingw" >&2; exit 1; }
done
wine=$(command -v /usr/lib/wine/wine64 wine64 | head -n 1)
for tool in Xvfb xev "$wine"; do
    command -v "$tool" >/dev/null || { echo "$tool is not installed (bash tools/install-deps.sh)" >&2; exit 1; }
done

export WINEPREFIX="$(realpath "$build")/wineprefix-bench"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"

work=$(mktemp -d)
xvfb_pid=""
app_pid=""
XEV_PID=""
wineserver=""
cleanup() {
    local pid
    for pid in "$app_pid" "$XEV_PID"; do
        [ -n "$pid" ] || continue
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    [ -z "$wineserver" ] || "$wineserver" -k 2>/dev/null || true
    if [ -n "$xvfb_pid" ]; then
        kill "$xvfb_pid" 2>/dev/null || true
        wait "$xvfb_pid" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

start_xvfb "$work"
prepare_prefix "$work" >&2

# xev reports each top-level window's MapNotify as it happens, so nothing
# polls and takes CPU from the program being timed.
coproc XEV { exec xev -root -event substructure 2>/dev/null; }
exec 4<&"${XEV[0]}"

stop_app() {
    kill "$app_pid"
    wait "$app_pid" 2>/dev/null || true
    app_pid=""
}

# measure EXE [TIMEOUT]: prints the milliseconds until its window is mapped.
measure() {
    local line t0 t1=""
    while read -r -t 0.05 line <&4; do :; done # drop the last run's events
    t0=${EPOCHREALTIME/./}
    "$wine" "$1" >/dev/null 2>&1 </dev/null &
    app_pid=$!
    while read -r -t "${2:-20}" line <&4; do
        if [[ $line == MapNotify* ]]; then
            t1=${EPOCHREALTIME/./}
            break
        fi
    done
    if [ -z "$t1" ]; then
        echo "$1: no window within ${2:-20} s" >&2
        stop_app
        return 1
    fi
    # Painted and idle before the next run starts.
    sleep 0.5
    echo $(((t1 - t0) / 1000))
    stop_app
}

median() { sort -n | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }

# Runs not counted: they load wine's own DLLs into the page cache, and the
# first one to be seen tells that xev is listening.
for try in 1 2 3 4 5; do
    measure "$tolvane" 20 >/dev/null 2>&1 && break
    [ "$try" -lt 5 ] || { echo "$tolvane: no window seen" >&2; exit 1; }
done
measure "$bare" >/dev/null || exit 1
: >"$work/tolvane"
: >"$work/bare"
for _ in $(seq "$runs"); do
    measure "$tolvane" >>"$work/tolvane" || exit 1
    measure "$bare" >>"$work/bare" || exit 1
done

t=$(median <"$work/tolvane")
b=$(median <"$work/bare")
printf '%d runs each, in turns, under wine on Xvfb 1280x1024x24; medians\n' "$runs"
printf '%-22s %10s\n' "" "map (ms)"
printf '%-22s %10s\n' "tolvane.exe" "$t" "bare_window_win32.exe" "$b"
printf '%-22s %10s\n' "tolvane/bare" "$(awk -v a="$t" -v b="$b" 'BEGIN {if (b > 0) printf "%.2fx", a / b; else print "-"}')"
printf 'tolvane.exe: %d bytes\n' "$(stat -c %s "$tolvane")"
