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
