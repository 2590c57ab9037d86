#!/usr/bin/env bash
# Drives the Windows window under wine with the keyboard: Tab goes round the
# table's tab order and every stop shows a focus mark (in both languages, at
# 96 and 144 dpi); Enter generates; the findings' details can be selected and
# copy their command; Escape closes every dialog as Cancel.
# Usage: keyboard_test.sh TOLVANE_EXE WIN_PROBE_EXE WINE64 WINEPREFIX CONTROL_LAYOUT_EXE
#                         ROUTER_FIXTURES
set -u
app=$1
probe_exe=$2
wine=$3
export WINEPREFIX=$4
layout_exe=$5
router_fixtures=$6

here=$(dirname "${BASH_SOURCE[0]}")
source "$here/../support/checks.sh"
source "$here/../support/procs.sh"
source "$here/../support/xvfb.sh"
source "$here/../support/layout.sh"
source "$here/wine_prefix.sh"

for tool in Xvfb xdotool import convert compare timeout; do
    command -v "$tool" >/dev/null || { echo "FAIL: $tool is not installed (bash tools/install-deps.sh)"; exit 1; }
done

export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
export LC_ALL=C.UTF-8
export TOLVANE_LANG=zh

xvfb_pid=""
app_pid=""
wineserver=""
open_scratch app_pid
poll_seconds=0.1

start_xvfb "$work" || { echo "FAIL: no X server"; exit 1; }
prepare_prefix "$work" || exit 1
load_layout timeout 60 "$wine" "$layout_exe" </dev/null 2>/dev/null || exit 1

set_dpi() {
    timeout 60 "$wine" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$1" /f \
        </dev/null >/dev/null 2>&1
}
set_dpi 96 || fail "could not set the screen to 96 dpi"
probe() { timeout 30 "$wine" "$probe_exe" "$@" </dev/null 2>/dev/null; }

caption="" # the main window's, as X shows it once it is up
# inspect [TITLE]: the window's description in $work/window, the main
# window's by default; 2 once the program has gone.
inspect() {
    kill -0 "$app_pid" 2>/dev/null || return 2
    probe window "${1:-$caption}" >"$work/window" || return 1
}
# focused: "X Y W H" of the child with the focus, from the last inspect.
focused() { awk '$1 == "child" && ("," $7 ",") ~ /,focus,/ { print $3, $4, $5, $6; exit }' "$work/window"; }
# control NAME: the inspected line of a table's control, by its place at 96 dpi.
control() {
    local l t w h
    read -r l t w h <<<"$(layout_place "$1")" || return 1
    awk -v x="$l" -v y="$t" '$1 == "child" && $3 == x && $4 == y' "$work/window"
}
dpi=96
# has_focus NAME: the focused control stands at NAME's place at $dpi, give or
# take the rounding.
has_focus() {
    local l t fx fy
    inspect || return
    read -r l t _ _ <<<"$(layout_place "$1")"
    read -r fx fy _ _ <<<"$(focused)"
    [ -n "$fx" ] && awk -v a="$((l * dpi / 96))" -v b="$((t * dpi / 96))" -v x="$fx" -v y="$fy" \
        'BEGIN { exit !((a - x) ^ 2 <= 4 && (b - y) ^ 2 <= 4) }'
}
focus_moved_from() { inspect && [ -n "$(focused)" ] && [ "$(focused)" != "$1" ]; }

window_up() {
    kill -0 "$app_pid" 2>/dev/null || return 2
    win=$(xdotool search --onlyvisible --name '^Tolvane1\.0' 2>/dev/null | head -n 1)
    [ -n "$win" ]
}
start_app() {
    timeout 60 "$wine" reg delete 'HKCU\Software\Tolvane' /f >/dev/null 2>&1 </dev/null
    "$wine" "$app" "$@" >"$work/app.log" 2>&1 </dev/null &
    app_pid=$!
    if poll 300 window_up && caption=$(xdotool getwindowname "$win") && poll 100 inspect; then
        read -r _ client_x client_y client_w client_h < <(grep '^client ' "$work/window")
        xdotool windowfocus --sync "$win" 2>/dev/null
        return 0
    fi
    echo "tolvane.exe showed no window: $(head -c 300 "$work/app.log")"
    return 1
}
stop_app() {
    stop "$app_pid"
    app_pid=""
}
click_at() { # click_at NAME: a click in the middle of the table's control NAME
    local x y
    read -r x y <<<"$(layout_centre "$1")"
    xdotool mousemove "$((client_x + x * dpi / 96))" "$((client_y + y * dpi / 96))" click 1
}
shoot() { import -window root -crop "${client_w}x$client_h+$client_x+$client_y" +repage "$1"; }

# ring_changed BEFORE AFTER "X Y W H": how many pixels differ between the
# two pictures in a band 4 pixels wide around the control at X Y (the
# control itself, where carets blink and text is selected, left out).
ring_changed() {
    local x y w h pad=4 crop
    read -r x y w h <<<"$3"
    crop="$((w + 2 * pad))x$((h + 2 * pad))+$((x - pad))+$((y - pad))"
    for f in "$1" "$2"; do
        convert "$f" -crop "$crop" +repage -fill black \
            -draw "rectangle $pad,$pad,$((w + pad - 1)),$((h + pad - 1))" "$f.ring.png"
    done
    compare -metric AE "$1.ring.png" "$2.ring.png" null: 2>&1 | awk '{ printf "%d", $1 }'
}

# The stops from the first field round to it again, with an export read (the
# forget button), 7.x (accounts, undo, status, steering, notices) and PCC
# (the classifier), so every control but the 3.x script's gateway range takes
# the focus; and at the start, 3.x, where that range does.
stops_v7=(Text2 Text4 Text5 Combo1 Command1 Command3 Command2 Command4 Check1 Check2
    Command5 Command6 Command12 List1 Combo2 Text9 Text10 Command9 Combo3 Text11 Text12
    Command10 Combo4 Text13 Text14 Command11 Combo5 Text15 Text16 Text17 Command8 Command7
    Text1)
stops_v3=(Text2 Text3 Text4 Text5 Combo1 Command1 Command3 Command2 Command4 Check1 Check2
    List1 Command7 Text1)
two_lines="Z:${router_fixtures//\//\\}\\v7_defconf_two_pppoe.rsc"

# tab_round DESCRIPTION STOP...: Tab from the first field round the window. At
# each stop the focus must have moved, and the band around the focused
# control must look otherwise than before Tab (the background there is still,
# so a control with no mark changes nothing), and it must be STOP, found by
# its place.
tab_round() {
    local what=$1 i=0 name before at n unmarked=() order=ok
    shift
    click_at Check2
    poll 50 inspect || return
    # Back to the first field, whose text Tab would select.
    click_at Text1
    poll 50 has_focus Text1 || { fail "$what: Text1 did not take the focus"; return; }
    sleep 0.3
    shoot "$work/shot-0.png"
    before=$(focused)
    for name in "$@"; do
        i=$((i + 1))
        xdotool key Tab
        if ! poll 50 focus_moved_from "$before"; then
            fail "$what: Tab $i left the focus where it was"
            return
        fi
        if ! has_focus "$name"; then
            order="stop $i is not $name: $(awk '$1 == "child" && $7 ~ /focus/' "$work/window")"
        fi
        at=$(focused)
        sleep 0.2 # drawn
        shoot "$work/shot-$i.png"
        n=$(ring_changed "$work/shot-$((i - 1)).png" "$work/shot-$i.png" "$at")
        # The frame's two sides at least: in the steering rows, packed two
        # pixels apart, the rows above and below cover its top and bottom.
        read -r _ _ _ h <<<"$at"
        [ "${n:-0}" -ge "$((2 * h))" ] || unmarked+=("$name($n)")
        before=$at
    done
    [ "$order" = ok ] && pass || fail "$what: $order"
    [ ${#unmarked[@]} -eq 0 ] && pass || fail "$what: no focus mark around ${unmarked[*]}"
    [ -n "${TOLVANE_SCREENSHOT_DIR:-}" ] && cp "$work/shot-6.png" "$TOLVANE_SCREENSHOT_DIR/wine-focus.png"
}

for config in "zh 96" "en 96" "zh 144" "en 144"; do
    read -r lang dpi <<<"$config"
    set_dpi "$dpi"
    if TOLVANE_LANG=$lang start_app "$two_lines"; then
        tab_round "$lang at $dpi dpi" "${stops_v7[@]}"
    else
        fail "$lang at $dpi dpi: start-up"
    fi
    stop_app
done
set_dpi 96
dpi=96
if start_app; then
    tab_round "3.x" "${stops_v3[@]}"
else
    fail "3.x: start-up"
fi
stop_app

# Enter on a ticked box generates (3.x: the original's script).
generated() { inspect && [[ "$(control Label10)" == *":global adslname"* ]]; }
if start_app; then
    click_at Check1
    poll 50 has_focus Check1 && xdotool key Return
    check "Enter on a box generates" poll 100 generated
else
    fail "Enter: start-up"
fi
stop_app

sentinel="tolvane-keyboard-$$"
set_sentinel() { probe put "$sentinel" && [ "$(probe clipboard)" = "$sentinel" ]; }
box_shown() {
    box=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1)
    [ -n "$box" ]
}
box_gone() { ! probe window "$1" >/dev/null; }

# The details: the text is a field whose text Tab selects and Ctrl+C copies;
# 复制命令 copies the command it suggests.
open_details() {
    click_at List1
    xdotool key --delay 60 Return
    poll 100 box_shown 检查结果 && poll 50 inspect 检查结果 && xdotool windowfocus --sync "$box" 2>/dev/null
}
details_text() { awk '$1 == "child" && $2 == "Edit" { sub(/^[^ ]* [^ ]* [^ ]* [^ ]* [^ ]* [^ ]* [^ ]* /, ""); print }' "$work/window"; }
clip_is_details() { [ "$(probe clipboard | tr -d '\r')" = "$(printf '%b' "$(details_text)" | tr -d '\r')" ]; }
text_focused() { inspect 检查结果 && awk '$1 == "child" && $2 == "Edit" && $7 ~ /focus/ { found = 1 } END { exit !found }' "$work/window"; }
clip_changed() { [ "$(probe clipboard)" != "$sentinel" ]; }
blocks="Z:${router_fixtures//\//\\}\\v7_multiwan_pcc_blocks.rsc"
if start_app "$blocks" && poll 20 set_sentinel && open_details; then
    [ -n "$(details_text)" ] && pass || fail "details: no text field: $(grep '^child' "$work/window")"
    # Shift+Tab from OK to the text selects it; the box's X window may be
    # made anew as it shows, so the keys go to the last one found.
    for try in 1 2 3; do
        box=$(xdotool search --onlyvisible --name '^检查结果$' 2>/dev/null | tail -n 1)
        xdotool windowfocus --sync "$box" 2>/dev/null
        xdotool key shift+Tab
        poll 30 text_focused && break
    done
    xdotool key ctrl+c
    check "details: the text is selected and copied" poll 50 clip_is_details
    inspect 检查结果
    cp "$work/window" "$work/details"
    read -r _ bx by _ _ < <(grep '^client ' "$work/window")
    read -r x y w h < <(awk '$1 == "child" && $2 == "Button" && $8 == "复制命令" { print $3, $4, $5, $6 }' "$work/window")
    if [ -n "${x:-}" ]; then
        poll 20 set_sentinel
        xdotool mousemove "$((bx + x + w / 2))" "$((by + y + h / 2))" click 1
        poll 50 box_gone 检查结果 || fail "details: 复制命令 did not close the box"
        if poll 50 clip_changed; then
            probe clipboard | tr -d '\r' >"$work/commands"
            # Each command copied starts with a menu and is one the text gives.
            awk 'NR == FNR { text = text $0 "\n"; next }
                 { n++; if (substr($0, 1, 1) != "/" || index(text, $0) == 0) { print "not in the details: " $0; bad = 1 } }
                 END { if (!n) { print "nothing copied"; bad = 1 } exit bad }' \
                <(printf '%b\n' "$(awk '$1 == "child" && $2 == "Edit" { sub(/^[^ ]* [^ ]* [^ ]* [^ ]* [^ ]* [^ ]* [^ ]* /, ""); print }' "$work/details")" | tr -d '\r') \
                "$work/commands" && pass || fail "details: 复制命令 copied other than the command"
        else
            fail "details: 复制命令 copied nothing"
        fi
    else
        fail "details: no 复制命令 button: $(grep '^child' "$work/window")"
    fi
else
    fail "details: start-up or no details box"
fi
stop_app

# Escape closes each dialog as Cancel: nothing is copied, and the accounts
# dialog keeps what it had.
escape_cases=(
    "检查结果|$blocks|List1 Return"
    "关于：||Command4"
    "线路账号|$two_lines|Command5"
    "输入有误||Check1 Text2 ctrl+a 0 Command1"
)
for entry in "${escape_cases[@]}"; do
    IFS='|' read -r title file steps <<<"$entry"
    args=()
    [ -n "$file" ] && args=("$file")
    if ! start_app "${args[@]}"; then
        fail "Escape on $title: start-up"
        continue
    fi
    poll 20 set_sentinel
    for step in $steps; do
        if [ -n "${layout[$step]:-}" ]; then
            click_at "$step"
            sleep 0.3
        elif [ "$step" = 0 ]; then
            xdotool type 0
        else
            xdotool key "$step"
        fi
    done
    if poll 100 box_shown "$title"; then
        xdotool windowfocus --sync "$box" 2>/dev/null
        [ "$title" = 线路账号 ] && xdotool key --delay 60 Tab type changed
        xdotool key Escape
        check "Escape closes $title" poll 50 box_gone "$title"
        [ "$(probe clipboard)" = "$sentinel" ] && pass || fail "Escape on $title copied something"
        if [ "$title" = 线路账号 ]; then
            click_at Command5
            if poll 100 box_shown 线路账号 && poll 50 inspect 线路账号; then
                grep -q '^child Edit .* changed$' "$work/window" && fail "Escape kept the accounts typed" || pass
                xdotool windowfocus --sync "$box" 2>/dev/null
                xdotool key Escape
            else
                fail "the accounts dialog did not open again"
            fi
        fi
    else
        fail "no $title to close with Escape"
    fi
    stop_app
done

finish
