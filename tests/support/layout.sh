# Shared by the scripts that click the window's controls by name. Source it,
# then call load_layout COMMAND...: runs the control-layout program (through
# COMMAND, e.g. wine) and keeps each control's place in pixels at 96 dpi as
# $layout[NAME]="left top width height".

declare -A layout=()

load_layout() {
    local name kind l t w h
    while read -r name kind l t w h; do
        layout[$name]="$l $t $w $h"
    done < <("$@" | tr -d '\r')
    [ ${#layout[@]} -gt 0 ] || { echo "control-layout printed no controls" >&2; return 1; }
}

# layout_place NAME: "left top width height"; fails for a name not in the table.
layout_place() {
    [ -n "${layout[$1]:-}" ] || { echo "no control $1 in the table" >&2; return 1; }
    echo "${layout[$1]}"
}

# layout_centre NAME: "x y", the middle of NAME from the client area's corner.
layout_centre() {
    local place l t w h
    place=$(layout_place "$1") || return 1
    read -r l t w h <<<"$place"
    echo "$((l + w / 2)) $((t + h / 2))"
}
