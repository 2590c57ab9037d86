# Shared by the wine tests. Source it with $wine and $WINEPREFIX set, then call
# prepare_prefix WORKDIR: makes the prefix once per build folder (the first
# boot takes a while), sets $wineserver and starts one server for the runs
# that follow; kill it with "$wineserver" -k.

prepare_prefix() {
    local work=$1 start
    wineserver=${wine%/*}/wineserver64
    [ -x "$wineserver" ] || wineserver=${wine%/*}/wineserver
    if [ ! -f "$WINEPREFIX/.tolvane-booted" ]; then
        rm -rf "$WINEPREFIX"
        mkdir -p "$WINEPREFIX"
        start=$SECONDS
        # Without a display: the first boot shows nothing worth a window.
        if ! (unset DISPLAY WAYLAND_DISPLAY; exec timeout 600 "$wine" wineboot --init) \
            </dev/null >"$work/boot.log" 2>&1; then
            echo "FAIL: wineboot did not finish: $(tail -n 5 "$work/boot.log")"
            return 1
        fi
        "$wineserver" -w
        touch "$WINEPREFIX/.tolvane-booted"
        echo "wine prefix created in $((SECONDS - start)) s"
    fi
    # One server for all runs instead of one per run.
    "$wineserver" -p </dev/null >/dev/null 2>&1
}
