#!/usr/bin/env bash
# Start-up of tolvane against a bare Qt Widgets window: time from launch until
# the window is mapped, then, once it has gone idle, CPU time, peak RSS and the
# anonymous (private) part of RSS, which leaves out mapped libraries and font
# files. Both run in turns on one Xvfb, so load on the machine falls on both
# alike.
# Usage: startup_bench.sh [RUNS] [BUILD_DIR]   (defaults: 15, build/bench)
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../tests/support/xvfb.sh"
runs=${1:-15}
build=${2:-build/bench}
tolvane="$build/app/tolvane"
bare="$build/bench/bare_window"
for bin in "$tolvane" "$bare"; do
    [ -x "$bin" ] || { echo "no $bin: cmake --preset release && cmake --build --preset release" >&2; exit 1; }
done
for tool in Xvfb xev; do
    command -v "$tool" >/dev/null || { echo "$tool is not installed (bash tools/install-deps.sh)" >&2; exit 1; }
done

work=$(mktemp -d)
xvfb_pid=""
bus_pid=""
app_pid=""
XEV_PID=""
cleanup() {
    local pid
    for pid in "$app_pid" "$XEV_PID" "$bus_pid" "$xvfb_pid"; do
        [ -n "$pid" ] || continue
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

start_xvfb "$work"

# A session bus as a desktop has one. Without it, the first widget that tells
# the accessibility bridge about itself makes Qt try to autolaunch a bus,
# which costs tolvane tens of milliseconds that no desktop user pays; the bare
# window has no such widget. TOLVANE_BENCH_BUS=none keeps the caller's.
if [ "${TOLVANE_BENCH_BUS:-private}" != none ] && command -v dbus-daemon >/dev/null; then
    dbus-daemon --session --nofork --nopidfile --print-address=3 3>"$work/bus" &
    bus_pid=$!
    for _ in $(seq 100); do
        [ -s "$work/bus" ] && break
        sleep 0.02
    done
    read -r DBUS_SESSION_BUS_ADDRESS <"$work/bus" || { echo "dbus-daemon did not start" >&2; exit 1; }
    export DBUS_SESSION_BUS_ADDRESS
fi

# xev reports each top-level window's MapNotify as it happens, so nothing
# polls and takes CPU from the program being timed.
coproc XEV { exec xev -root -event substructure 2>/dev/null; }
exec 4<&"${XEV[0]}"

cpu_ms() { # utime + stime of PID in ms, from /proc/PID/stat
    local stat fields
    stat=$(<"/proc/$1/stat")
    read -r -a fields <<<"${stat##*) }"
    echo $(((fields[11] + fields[12]) * 1000 / $(getconf CLK_TCK)))
}

stop_app() {
    kill "$app_pid"
    wait "$app_pid" 2>/dev/null || true
    app_pid=""
}

# measure BIN [TIMEOUT]: prints "map_ms cpu_ms peak_rss_kib anon_rss_kib".
measure() {
    local line t0 t1="" cpu prev
    while read -r -t 0.01 line <&4; do :; done # drop the last run's events
    t0=${EPOCHREALTIME/./}
    "$1" >/dev/null 2>&1 </dev/null &
    app_pid=$!
    while read -r -t "${2:-10}" line <&4; do
        if [[ $line == MapNotify* ]]; then
            t1=${EPOCHREALTIME/./}
            break
        fi
    done
    if [ -z "$t1" ]; then
        echo "$1: no window within ${2:-10} s" >&2
        stop_app
        return 1
    fi
    # Idle: no CPU time used over 100 ms, so the first paint is done too.
    prev=-1
    for _ in $(seq 50); do
        cpu=$(cpu_ms "$app_pid")
        [ "$cpu" -eq "$prev" ] && break
        prev=$cpu
        sleep 0.1
    done
    echo "$(((t1 - t0) / 1000)) $cpu $(awk '/^VmHWM:/ {h = $2} /^RssAnon:/ {a = $2} END {print h, a}' "/proc/$app_pid/status")"
    stop_app
}

median() { sort -n | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }

# Runs not counted: they fill the page and font caches, and the first one to
# be seen tells that xev is listening.
for try in 1 2 3 4 5; do
    measure "$tolvane" 2 >/dev/null 2>&1 && break
    [ "$try" -lt 5 ] || { echo "$tolvane: no window seen" >&2; exit 1; }
done
measure "$bare" >/dev/null || exit 1
: >"$work/tolvane"
: >"$work/bare"
for _ in $(seq "$runs"); do
    measure "$tolvane" >>"$work/tolvane" || exit 1
    measure "$bare" >>"$work/bare" || exit 1
done

column() { cut -d' ' -f"$1" "$work/$2" | median; }
printf '%d runs each, in turns, on Xvfb 1280x1024x24, session bus: %s; medians\n' "$runs" \
    "$([ -n "${DBUS_SESSION_BUS_ADDRESS:-}" ] && echo yes || echo no)"
printf '%-14s %10s %10s %16s %16s\n' "" "map (ms)" "CPU (ms)" "peak RSS (KiB)" "anon RSS (KiB)"
for name in tolvane bare; do
    printf '%-14s %10s %10s %16s %16s\n' "$name" "$(column 1 "$name")" "$(column 2 "$name")" \
        "$(column 3 "$name")" "$(column 4 "$name")"
done
ratio() { awk -v a="$(column "$1" tolvane)" -v b="$(column "$1" bare)" 'BEGIN {if (b > 0) printf "%.2fx", a / b; else print "-"}'; }
printf '%-14s %10s %10s %16s %16s\n' "tolvane/bare" "$(ratio 1)" "$(ratio 2)" "$(ratio 3)" "$(ratio 4)"
