#!/usr/bin/env bash
# Drives the Win32 line accounts dialog under wine on a private X server with
# the keyboard, as a user would, and checks the rows it gives back and what it
# shows on screen.
# Usage: accounts_dialog_test.sh HARNESS_EXE WINE64 WINEPREFIX SCREENSHOT_DIR WIN_PROBE_EXE
set -u
harness=$1
wine=$2
export WINEPREFIX=$3
shots=$4
probe_exe=$5

export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
export LC_ALL=C.UTF-8

for tool in Xvfb xdotool import compare identify; do
    if ! command -v "$tool" >/dev/null; then
        echo "FAIL: $tool is missing (tools/install-deps.sh installs it)"
        exit 1
    fi
done

here=$(dirname "${BASH_SOURCE[0]}")
source "$here/../support/xvfb.sh"
source "$here/../support/checks.sh"
source "$here/../support/procs.sh"
source "$here/wine_prefix.sh"

xvfb_pid=""
harness_pid=""
wineserver=""
open_scratch harness_pid
prepare_prefix "$work" || exit 1
start_xvfb "$work" || exit 1
mkdir -p "$shots"

# set_dpi DPI: the prefix's screen DPI for the programs started after.
set_dpi() {
    "$wine" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$1" /f \
        </dev/null >/dev/null 2>&1 || fail "could not set the DPI to $1"
}
# A run cut short may have left the prefix at another DPI.
set_dpi 96

# open_dialog ARGS...: starts the harness with ARGS and waits for its dialog,
# focused; sets $dialog. Returns 1 when no dialog shows.
open_dialog() {
    "$wine" "$harness" "$@" >"$work/out" 2>"$work/err" </dev/null &
    harness_pid=$!
    dialog=$(timeout 180 xdotool search --sync --onlyvisible --name '^线路账号$' 2>/dev/null |
        head -n 1)
    if [ -z "$dialog" ]; then
        fail "no dialog for '$*': $(head -c 300 "$work/err")"
        close_harness
        return 1
    fi
    xdotool windowfocus --sync "$dialog"
    # The first keys can be lost while wine is still setting the dialog up.
    sleep 0.5
}

# close_harness: waits for the harness to end on its own, up to 10 s, then
# ends it; sets $rc.
close_harness() {
    await_child 200 "$harness_pid" || fail "the dialog did not close"
    harness_pid=""
}

keys() { xdotool key --delay 60 "$@"; }
typed() { xdotool type --delay 60 "$1"; }

# shot NAME: the dialog as it is drawn now, in $work/NAME.png.
shot() {
    sleep 0.4
    import -window "$dialog" "$work/$1.png"
}

# size: the dialog's client size as WIDTHxHEIGHT, in $size.
size() { size=$(xdotool getwindowgeometry "$dialog" | sed -n 's/.*Geometry: //p'); }

# differing A B: how many pixels differ between screenshots A and B; -1 when
# they cannot be compared (missing, or of different sizes).
differing() {
    local a b
    a=$(identify -format %wx%h "$work/$1.png" 2>/dev/null)
    b=$(identify -format %wx%h "$work/$2.png" 2>/dev/null)
    if [ -z "$a" ] || [ "$a" != "$b" ]; then
        echo -1
        return
    fi
    compare -metric AE "$work/$1.png" "$work/$2.png" null: 2>&1 |
        awk '$1 ~ /^[0-9.e+]+$/ { printf "%d", $1; next } { printf "-1"; exit }'
}

# settings [LIST [DIRECT]]: the settings the harness prints, as they start by
# default.
settings() {
    echo "list ${1:-on WAN}"
    echo "direct ${2:-}"
}
# rows COUNT [LIST [DIRECT]]: what the harness prints when its COUNT rows come
# back unchanged, with the settings as given, after the first line (ok or
# cancel).
rows() {
    echo "owner disabled,enabled"
    for i in $(seq "$1"); do
        printf '新建PPPoE\twan%d\t\tuser%d\tpw%d\t%d\t\n' "$i" "$i" "$i" $(((i - 1) % 16 + 1))
    done
    settings "${2:-}" "${3:-}"
}

# Each row holds five Tab stops: WAN interface, user, password, weight, probe.
# The settings follow the last row: the WAN list's box and name, the direct
# destinations, the one-MAC ports, the sessions' port, count and 添加, then
# 显示密码, 确定 and 取消.

# Edit four rows and press Enter: typed text comes back as UTF-8; a typed
# weight comes back as typed (99, for the window's OK check to refuse naming
# the range; 0, a backup line), and the arrow keys stop at 16.
if open_dialog 4 电信; then
    import -window "$dialog" "$shots/accounts-dialog.png"
    # Line 1's kind first: Down makes it an existing interface, greying its login.
    keys Down
    keys Tab
    typed "ether2"
    keys Tab
    typed 3
    keys Tab
    typed "1.1.1.1"
    keys Tab Tab Tab Tab Tab
    typed 99
    keys Tab Tab Tab Tab Tab Tab
    typed 0
    keys Tab Tab Tab Tab Tab Tab
    typed 15
    keys Up Up Up
    keys Return
    close_harness
    expect_rc 0 "edit and OK"
    {
        echo ok
        echo "owner disabled,enabled"
        printf '已有接口\tether2\t\tuser1\tpw1\t3\t1.1.1.1\n'
        printf '新建PPPoE\twan2\t\tuser2\tpw2\t99\t\n'
        printf '新建PPPoE\twan3\t\tuser3\tpw3\t0\t\n'
        printf '新建PPPoE\twan4\t\tuser4\tpw4\t16\t\n'
        settings
    } >"$work/want"
    expect_same "$work/out" "$work/want" "edit and OK"
fi

# The WAN list's box turns its name off and on: Tab passes over the name while
# the box is clear. Ten Tabs lead from the first field to the box on 2 rows.
settings_cases=(
    "space Tab|10.99.0.0/16 100.64.0.0/10|off WAN|10.99.0.0/16 100.64.0.0/10"
    "space space Tab|uplinks|on uplinks|"
)
for entry in "${settings_cases[@]}"; do
    IFS='|' read -r presses text list direct <<<"$entry"
    open_dialog 2 || continue
    xdotool key --repeat 12 --delay 60 Tab
    read -ra press_list <<<"$presses"
    keys "${press_list[@]}"
    typed "$text"
    keys Return
    close_harness
    expect_rc 0 "settings: $presses"
    { echo ok; rows 2 "$list" "$direct"; } >"$work/want"
    expect_same "$work/out" "$work/want" "settings: $presses, typed '$text'"
done

# Every way out but OK leaves the rows as they were, edits and all.
cancels=(
    "Escape"
    "alt+F4"
    # From the first user to 取消, past the one-MAC ports and the sessions' port, count and 添加.
    "Tab Tab Tab Tab Tab Tab Tab Tab Tab Tab Tab Tab Tab Tab Tab Tab Tab Tab Tab space"
)
for way in "${cancels[@]}"; do
    open_dialog 2 || continue
    keys Tab
    typed "changed"
    keys Tab
    typed "x"
    read -ra presses <<<"$way"
    keys "${presses[@]}"
    close_harness
    expect_rc 0 "cancel by $way"
    { echo cancel; rows 2; } >"$work/want"
    expect_same "$work/out" "$work/want" "cancel by $way"
done

# Masked, two passwords of one length look the same; shown, they differ.
# With the focus on the check box no caret blinks into the pictures.
for password in abc xyz; do
    open_dialog 1 || continue
    keys Tab Tab Tab
    typed "$password"
    keys Tab Tab Tab Tab Tab Tab Tab Tab Tab Tab
    shot "masked-$password"
    keys space
    shot "shown-$password"
    keys space
    shot "masked-again-$password"
    keys Return
    close_harness
    {
        echo ok
        echo "owner disabled,enabled"
        printf '新建PPPoE\twan1\t\tuser1\t%s\t1\t\n' "$password"
        settings
    } >"$work/want"
    expect_same "$work/out" "$work/want" "password $password typed while masked"
done
if [ -f "$work/masked-abc.png" ] && [ -f "$work/masked-xyz.png" ]; then
    n=$(differing masked-abc masked-xyz)
    [ "$n" -eq 0 ] && pass || fail "masked passwords abc and xyz look different ($n pixels)"
    n=$(differing shown-abc shown-xyz)
    [ "$n" -gt 20 ] && pass || fail "shown passwords abc and xyz look alike ($n pixels)"
    n=$(differing masked-abc shown-abc)
    [ "$n" -gt 20 ] && pass || fail "显示密码 changed nothing on screen ($n pixels)"
    n=$(differing masked-abc masked-again-abc)
    [ "$n" -eq 0 ] && pass || fail "ticking 显示密码 off did not mask again ($n pixels)"
    cp "$work/shown-abc.png" "$shots/accounts-dialog-shown.png"
fi

# height COUNT: the dialog's height in pixels on COUNT rows, in $height;
# closed with OK.
height() {
    height=""
    open_dialog "$1" || return
    size
    height=${size#*x}
    keys Return
    close_harness
}
# The dialog grows with the rows up to some count, then scrolls the rest.
height 5
h5=$height
height 20
h20=$height
[ -n "$h5" ] && [ -n "$h20" ] && [ "$h20" -gt "$h5" ] && pass ||
    fail "20 rows should take more room than 5: heights '$h5' and '$h20'"
if open_dialog 64; then
    size
    h64=${size#*x}
    keys Return
    close_harness
    [ "$h64" = "$h20" ] && pass || fail "64 rows should scroll in the height of 20: $h64 and $h20"
    { echo ok; rows 64; } >"$work/want"
    expect_same "$work/out" "$work/want" "64 rows and OK"
fi

# Tab reaches the last of 20 rows, and that row is on screen: what is typed
# there shows.
if open_dialog 20; then
    xdotool key --repeat 116 --delay 30 Tab
    shot last-row-before
    typed "WWWWWWWWWW"
    shot last-row-after
    keys Return
    close_harness
    n=$(differing last-row-before last-row-after)
    [ "$n" -gt 150 ] && pass || fail "typing into row 20 did not show ($n pixels): not scrolled"
    { echo ok; rows 20; } | sed 's/\tuser20\t/\tWWWWWWWWWW\t/' >"$work/want"
    expect_same "$work/out" "$work/want" "20 rows, last reached by Tab"
fi

# The mouse wheel over the rows scrolls them, wherever the focus is: over
# row 3's line name and then its WAN interface, at 96 dpi. (Under wine the wheel
# is lost over an edit's 2-pixel border.)
for at in "40 96" "200 96"; do
    open_dialog 20 || continue
    xdotool mousemove --window "$dialog" $at
    shot wheel-before
    xdotool click 5
    shot wheel-after
    keys Escape
    close_harness
    n=$(differing wheel-before wheel-after)
    [ "$n" -gt 1000 ] && pass || fail "the wheel at $at did not scroll the rows ($n pixels)"
done

# The sizing frame: a larger dialog gives its room to the rows' pane, OK and
# 取消 keep to the right edge; it never shrinks below the size it opened at.
probe() { timeout 30 "$wine" "$probe_exe" "$@" </dev/null 2>/dev/null; }
# placed: "CLIENT_W CLIENT_H PANE_W PANE_H OK_GAP CANCEL_GAP" of the dialog as
# it stands, each gap from the button's right edge to the client area's.
placed() {
    probe window 线路账号 | awk '
        $1 == "client" { cw = $4; ch = $5 }
        $1 == "child" && $2 == "TolvaneAccountRows" { pw = $5; ph = $6 }
        $1 == "child" && $2 == "Button" && $8 == "确定" { ok = $3 + $5 }
        $1 == "child" && $2 == "Button" && $8 == "取消" { cancel = $3 + $5 }
        END { if (cw && pw && ok && cancel) print cw, ch, pw, ph, cw - ok, cw - cancel; else exit 1 }'
}
if open_dialog 3; then
    first=$(placed) || fail "resize: the dialog's pane and buttons were not found"
    read -r cw ch pw ph okgap cancelgap <<<"$first"
    grown_by() { # grown_by DW DH: the pane grew by DW x DH, the buttons' gaps as before
        [ "$(placed)" = "$((cw + $1)) $((ch + $2)) $((pw + $1)) $((ph + $2)) $okgap $cancelgap" ]
    }
    probe size 线路账号 $((cw + 200)) $((ch + 120))
    check "resize: a larger dialog gives the pane its room and OK keeps to the right" \
        poll 50 grown_by 200 120
    probe size 线路账号 $((cw - 100)) $((ch - 60))
    check "resize: the dialog never shrinks below its first size" poll 50 grown_by 0 0
    keys Escape
    close_harness
fi

# At 150 % the dialog is laid out half as large again, text and all.
if open_dialog 3 电信; then
    size
    at96=$size
    keys Escape
    close_harness
    set_dpi 144
    if open_dialog 3 电信; then
        size
        at144=$size
        import -window "$dialog" "$shots/accounts-dialog-144dpi.png"
        keys Escape
        close_harness
        # Rounding of each scaled size leaves a few pixels either way.
        if awk -v a="$at96" -v b="$at144" 'BEGIN {
                split(a, s, "x"); split(b, l, "x")
                dw = 2 * l[1] - 3 * s[1]; dh = 2 * l[2] - 3 * s[2]
                exit !(dw * dw <= 64 && dh * dh <= 64 && s[1] > 0) }'; then
            pass
        else
            fail "at 144 dpi the dialog is $at144, at 96 dpi $at96: not 1.5 times"
        fi
    fi
    set_dpi 96
fi

finish
