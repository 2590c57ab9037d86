#!/usr/bin/env bash
# Drives the real window on its own X server with mouse clicks and keystrokes,
# as a user would, and checks what lands on the clipboard.
# Usage: e2e_test.sh PATH/TO/tolvane FIXTURES_DIR PATH/TO/tolvane-script PATH/TO/control-layout [LOCALE]
# With LOCALE the window runs with LANG=LOCALE and nothing else choosing its
# language: the same clicks must copy the same bytes in every language.
set -u
app=$1
fixtures=$2
cli=$3
control_layout=$4
if [ -n "${5:-}" ]; then
    unset LC_ALL LC_MESSAGES TOLVANE_LANG
    export LANG=$5
fi

source "$(dirname "${BASH_SOURCE[0]}")/../support/checks.sh"
source "$(dirname "${BASH_SOURCE[0]}")/../support/procs.sh"
source "$(dirname "${BASH_SOURCE[0]}")/../support/xvfb.sh"
source "$(dirname "${BASH_SOURCE[0]}")/../support/layout.sh"
source "$(dirname "${BASH_SOURCE[0]}")/../support/click_cases.sh"

for tool in Xvfb xdotool xclip timeout; do
    command -v "$tool" >/dev/null || { echo "FAIL: $tool is not installed (bash tools/install-deps.sh)"; exit 1; }
done

xvfb_pid=""
app_pid=""
sentinel_pid=""
open_scratch app_pid sentinel_pid


if ! start_xvfb "$work"; then
    echo "FAIL: no X server"
    exit 1
fi

# The controls' places, from the control table.
load_layout "$control_layout" || exit 1

find_window() {
    kill -0 "$app_pid" 2>/dev/null || return 2
    win=$(xdotool search --all --onlyvisible --pid "$app_pid" --name '^Tolvane1\.0' 2>/dev/null | head -n 1)
    [ -n "$win" ]
}
# start_app [ARG...]: the program with ARGs, remembering its choices in
# $config, a fresh folder for each start unless the caller names one, so no
# run sees another's.
start_app() {
    local settings=${config:-$(mktemp -d "$work/config.XXXXXX")}
    XDG_CONFIG_HOME=$settings "$app" "$@" >"$work/app.log" 2>&1 </dev/null &
    app_pid=$!
    win=""
    poll 200 find_window && return 0
    echo "tolvane showed no window ($(kill -0 "$app_pid" 2>/dev/null && echo running || echo exited)): $(head -c 500 "$work/app.log")"
    return 1
}
stop_app() {
    stop "$app_pid"
    app_pid=""
}

# The clipboard holds a known text before each case, so a copy that never
# happens cannot pass for one that did. xclip -quiet stays in the foreground
# and ends once the window takes the clipboard over.
sentinel="tolvane-e2e-sentinel-$$"
clipboard() { timeout 2 xclip -o -selection clipboard 2>/dev/null; }
holds_sentinel() { [ "$(clipboard)" = "$sentinel" ]; }
set_sentinel() {
    stop "$sentinel_pid"
    printf '%s' "$sentinel" | xclip -quiet -selection clipboard -i >/dev/null 2>"$work/xclip.log" &
    sentinel_pid=$!
    poll 100 holds_sentinel
}
# Waits for the window's copy: the clipboard is owned again and holds
# something other than the sentinel. Leaves the bytes in $work/clip.
copied() {
    clipboard >"$work/clip" && [ -s "$work/clip" ] && ! cmp -s "$work/clip" <(printf '%s' "$sentinel")
}

# What a step did is seen on the screen: the window has no other way to
# tell. look NAME FILE: the picture of control NAME now, as raw pixels (a PNG
# would carry its time and differ every second).
look() {
    local place l t w h
    place=$(layout_place "$1") || return 1
    read -r l t w h <<<"$place"
    import -window "$win" -crop "${w}x$h+$l+$t" +repage "ppm:$2" 2>/dev/null
}
# looks_other NAME FILE: control NAME no longer looks as in FILE.
looks_other() { look "$1" "$work/now.ppm" && ! cmp -s "$work/now.ppm" "$2"; }
# The window's own picture, whole.
window_looks_other() {
    import -window "$win" "ppm:$work/now.ppm" 2>/dev/null && ! cmp -s "$work/now.ppm" "$1"
}
# popups: how many windows the program shows beside its own (an open list).
popup_open() { [ "$(xdotool search --onlyvisible --pid "$app_pid" 2>/dev/null | wc -l)" -gt 1 ]; }
popup_closed() { ! popup_open; }

# act STEP...: one step at a time, each seen done before the next, so that a
# slow machine cannot run ahead of the window: a step clicks a control by
# name; NAME=VALUE clicks into a field, selects all of it and types VALUE
# over it; +KEY presses KEY where the focus is. Done means: a clicked box
# looks otherwise (its tick), a clicked version list has opened, a typed
# field shows another text, Escape has closed the open list, Down or Up has
# put another version in the list, and a clicked button has changed the
# window (the output or the note), unless marked NAME~ (click_cases.sh).
act() {
    local s name key at x y open=0
    for s in "$@"; do
        if [[ $s == +* ]]; then
            key=${s#+}
            look Combo1 "$work/before.ppm" || return 1
            xdotool key "$key" || return 1
            if [ "$key" = Escape ] && [ "$open" = 1 ]; then
                poll 100 popup_closed || { echo "act: Escape left the list open"; return 1; }
                open=0
            elif [[ $key == Down || $key == Up ]] && [ "$open" = 0 ]; then
                poll 100 looks_other Combo1 "$work/before.ppm" ||
                    { echo "act: $key put no other version in the list"; return 1; }
            fi
            continue
        fi
        name=${s%%=*}
        name=${name%\~}
        at=$(layout_centre "$name") || return 1
        read -r x y <<<"$at"
        if [[ $s == *\~ ]]; then
            # Nothing to see; the next step's wait comes after it, as X
            # hands the window its clicks in order.
            xdotool mousemove --window "$win" "$x" "$y" click 1 || return 1
            continue
        fi
        case $name in
        Combo*)
            xdotool mousemove --window "$win" "$x" "$y" click 1 || return 1
            poll 100 popup_open || { echo "act: $name did not open"; return 1; }
            open=1
            ;;
        Check* | Text*)
            look "$name" "$work/before.ppm" || return 1
            xdotool mousemove --window "$win" "$x" "$y" click 1 || return 1
            if [[ $s == *=* ]]; then
                # type takes every argument after it as text.
                xdotool key ctrl+a type -- "${s#*=}" || return 1
            fi
            poll 100 looks_other "$name" "$work/before.ppm" ||
                { echo "act: $name looks as before"; return 1; }
            ;;
        *)
            import -window "$win" "ppm:$work/before.ppm" 2>/dev/null || return 1
            xdotool mousemove --window "$win" "$x" "$y" click 1 || return 1
            poll 100 window_looks_other "$work/before.ppm" ||
                { echo "act: $name changed nothing on the window"; return 1; }
            ;;
        esac
    done
}

# The window's size and place: no window manager runs, so this is where the
# program put itself. Its title says which language it speaks.
if start_app; then
    title=$(xdotool getwindowname "$win")
    case ${LANG:-} in
    en*) [[ $title == "Tolvane1.0  by "* ]] && pass || fail "LANG=$LANG: window titled '$title', not in English" ;;
    esac
    WIDTH=0 HEIGHT=0 X=-99 Y=-99
    eval "$(xdotool getwindowgeometry --shell "$win")"
    # The original's 608x470, and the steering and notice rows below.
    [ "$WIDTH" -eq 608 ] && [ "$HEIGHT" -eq 630 ] && pass ||
        fail "window is ${WIDTH}x$HEIGHT, wanted 608x630"
    dx=$((X - (1280 - 608) / 2))
    dy=$((Y - (1024 - 630) / 2))
    [ "${dx#-}" -le 2 ] && [ "${dy#-}" -le 2 ] && pass ||
        fail "window at $X,$Y, wanted centred at 336,197"
else
    fail "start-up"
fi
stop_app

# Expected clipboards that the fixtures do not hold.
printf ' ' >"$work/blank"
# A quote, a dollar and a backslash, which the window must escape as the
# command line does.
cp "$fixtures/default_nth.txt" "$work/nth"
cp "$fixtures/default_pcc.txt" "$work/pcc"
"$cli" --mode pcc --lanip "$lanip" >"$work/lanip" || fail "tolvane-script --lanip failed"
"$cli" --mode nth --adslnum 5 >"$work/adslnum" || fail "tolvane-script --adslnum failed"
"$cli" --ros 7 --mode pcc >"$work/ros7" || fail "tolvane-script --ros 7 failed"

for entry in "${click_cases[@]}"; do
    IFS='|' read -r desc steps expected <<<"$entry"
    expected=$work/$expected
    if ! set_sentinel; then
        fail "$desc: could not put a text on the clipboard: $(head -c 300 "$work/xclip.log")"
        continue
    fi
    if ! start_app; then
        fail "$desc: start-up"
        stop_app
        continue
    fi
    read -r -a step_list <<<"$steps"
    if ! act "${step_list[@]}"; then
        fail "$desc: xdotool failed"
    elif ! poll 100 copied; then
        fail "$desc: nothing was copied; the clipboard holds: $(clipboard | head -c 80)"
    elif cmp -s "$work/clip" "$expected"; then
        pass
    else
        fail "$desc: clipboard differs from $(basename "$expected")"
        diff <(tr -d '\r' <"$expected") <(tr -d '\r' <"$work/clip") | head -n 10
        od -c "$work/clip" | tail -n 3
    fi
    stop_app
done

# tolvane FILE reads FILE as the router's export: a router that dials two
# lines gives, with PCC, the script tolvane-script gives for that export;
# Clear, then Generate and Copy again give the same bytes.
routers="$(dirname "${BASH_SOURCE[0]}")/../router/fixtures"
two_lines="$routers/v7_defconf_two_pppoe.rsc"
"$cli" --router-export "$two_lines" --adslnum 2 --mode pcc >"$work/two" ||
    fail "tolvane-script --router-export failed"
if set_sentinel && start_app "$two_lines" && act Check2 Command1 Command2 && poll 100 copied; then
    cmp -s "$work/clip" "$work/two" && pass || fail "tolvane FILE: the script differs from tolvane-script's"
    if set_sentinel && act Command3 Command1 Command2 && poll 100 copied; then
        cmp -s "$work/clip" "$work/two" && pass || fail "tolvane FILE: after Clear the script differs"
    else
        fail "tolvane FILE: nothing copied after Clear"
    fi
else
    fail "tolvane FILE: start-up or nothing copied"
fi
stop_app

# A steering rule typed into its row, 7.x and PCC, gives tolvane-script's
# script for the same --steer.
"$cli" --ros 7 --mode pcc --steer 2:203.0.113.0/24,198.51.100.7 >"$work/steer" ||
    fail "tolvane-script --steer failed"
if set_sentinel && start_app &&
    act Combo1 +Escape +Down +Down Text9=2 "Text10=203.0.113.0/24,198.51.100.7" Check2 Command1 Command2 &&
    poll 100 copied; then
    cmp -s "$work/clip" "$work/steer" && pass || fail "steering row: the script differs from tolvane-script's"
else
    fail "steering row: start-up, typing or nothing copied"
fi
stop_app

# The choices of one run are the next one's start.
config=$(mktemp -d "$work/config.XXXXXX")
if start_app && act "Text5=$lanip" Check2; then
    stop_app
    if set_sentinel && start_app && act Command1 Command2 && poll 100 copied; then
        cmp -s "$work/clip" "$work/lanip" && pass || fail "the next run did not start with the last one's choices"
    else
        fail "second run: nothing copied"
    fi
    grep -q '^Text5=' "$config/Tolvane/Tolvane.conf" && pass || fail "no Tolvane/Tolvane.conf under XDG_CONFIG_HOME"
else
    fail "first run: start-up or typing"
fi
stop_app
unset config

finish
