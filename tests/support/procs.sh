# Shared by the scripts that start programs and wait on them. Source it.

# stop PID...: ends our own children, by id.
stop() {
    local pid
    for pid in "$@"; do
        [ -n "$pid" ] || continue
        kill "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
    done
}

# poll TRIES COMMAND...: runs COMMAND every $poll_seconds (0.05 unless set)
# until it succeeds, at most TRIES times; gives up at once when COMMAND
# returns 2 (no point waiting).
poll() {
    local tries=$1 rc
    shift
    while [ "$tries" -gt 0 ]; do
        "$@"
        rc=$?
        [ "$rc" -eq 0 ] && return 0
        [ "$rc" -eq 2 ] && return 1
        tries=$((tries - 1))
        sleep "${poll_seconds:-0.05}"
    done
    return 1
}

# gone PID: the process has ended (or never was).
gone() { ! kill -0 "$1" 2>/dev/null; }

# end_process TRIES PID: ends PID, ours or not, and polls up to TRIES times
# until it is gone; 1 when it is still there.
end_process() {
    kill "$2" 2>/dev/null
    poll "$1" gone "$2"
}

# await_child TRIES PID: polls up to TRIES times for our child PID to end on
# its own, and ends it when it does not; its exit status goes to $rc. 1 when
# it had to be ended.
await_child() {
    local ended=0
    poll "$1" gone "$2" || {
        kill "$2" 2>/dev/null
        ended=1
    }
    wait "$2"
    rc=$?
    return "$ended"
}

# open_scratch PID_VARIABLE...: a scratch folder in $work and, on exit or
# interrupt, the clean-up: stops the processes whose ids the named variables
# hold by then, the wine server ($wineserver, when set) and the X server
# ($xvfb_pid), and removes the folder.
open_scratch() {
    work=$(mktemp -d)
    scratch_pids=("$@")
    trap close_scratch EXIT
    trap 'exit 130' INT TERM
}
close_scratch() {
    local name
    for name in "${scratch_pids[@]}"; do
        stop "${!name:-}"
    done
    [ -n "${wineserver:-}" ] && "$wineserver" -k 2>/dev/null
    stop "${xvfb_pid:-}"
    rm -rf "$work"
}
