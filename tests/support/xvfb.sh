# Shared by the scripts that drive real windows. Source it, then call
# start_xvfb WORKDIR: starts a private X server on a free display, sets
# $xvfb_pid and points DISPLAY, the Qt platform and XDG_RUNTIME_DIR at it.
# Returns 1, with the server's log on stderr, when it does not come up.

start_xvfb() {
    local work=$1 display_number="" _
    # The server reports its display number on the descriptor once it accepts
    # connections, so there is nothing to guess or race for. -noreset: between
    # runs no client is left, and a server resetting then refuses new ones.
    : >"$work/display"
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset \
        3>"$work/display" 2>"$work/xvfb.log" &
    xvfb_pid=$!
    for _ in $(seq 200); do
        read -r display_number <"$work/display" 2>/dev/null && [ -n "$display_number" ] && break
        kill -0 "$xvfb_pid" 2>/dev/null || break
        sleep 0.05
    done
    if [ -z "$display_number" ]; then
        echo "Xvfb did not start: $(head -c 500 "$work/xvfb.log")" >&2
        return 1
    fi
    export DISPLAY=":$display_number"
    # The real X11 platform, whatever the caller's environment asks for.
    export QT_QPA_PLATFORM=xcb
    unset WAYLAND_DISPLAY
    export XDG_RUNTIME_DIR="$work/runtime"
    mkdir -m 700 "$XDG_RUNTIME_DIR"
}
