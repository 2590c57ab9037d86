#!/usr/bin/env bash
# Drives the Windows window under wine on its own X server, as a user would:
# clicks at the control table's places, keystrokes, the About box and the
# input-error box, and checks what lands on the Windows clipboard, what the
# shell is asked to open and what the window looks like.
# Usage: window_test.sh TOLVANE_EXE WIN_PROBE_EXE TOLVANE_SCRIPT_EXE WINE64 WINEPREFIX
#                       BACKGROUND_JPG AUTHOR DONORS_1 DONORS_2 HOMEPAGE CONTROL_LAYOUT_EXE
#                       FORM_VIEW_HARNESS_EXE ROUTER_FIXTURES
set -u
app=$1
probe_exe=$2
cli=$3
wine=$4
export WINEPREFIX=$5
picture=$6
author=$7
donors_1=$8
donors_2=$9
# A build that names no donors shows placeholders in the window's language.
donors_1_en=$donors_1 donors_2_en=$donors_2
[ "$donors_1" = "捐助者一 捐助者二 捐助者三 捐助者四" ] && donors_1_en="Donor1 Donor2 Donor3 Donor4"
[ "$donors_2" = "捐助者五 捐助者六 捐助者七" ] && donors_2_en="Donor5 Donor6 Donor7"
homepage=${10}
layout_exe=${11}
form_view_harness=${12}
router_fixtures=${13}

here=$(dirname "${BASH_SOURCE[0]}")
source "$here/../support/checks.sh"
source "$here/../support/procs.sh"
source "$here/../support/xvfb.sh"
source "$here/../support/layout.sh"
source "$here/../support/click_cases.sh"
source "$here/wine_prefix.sh"

for tool in Xvfb xdotool import convert timeout; do
    command -v "$tool" >/dev/null || { echo "FAIL: $tool is not installed (bash tools/install-deps.sh)"; exit 1; }
done

export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
export LC_ALL=C.UTF-8
# Wine's UI language here is English (no Chinese locale is installed), so the
# Chinese window is asked for; the English one is run with LANG below.
export TOLVANE_LANG=zh

xvfb_pid=""
app_pid=""
wineserver=""
open_scratch app_pid

# Wine answers slower than a native window: 100 ms between tries.
poll_seconds=0.1

if ! start_xvfb "$work"; then
    echo "FAIL: no X server"
    exit 1
fi
prepare_prefix "$work" || exit 1
# The controls' places, from the control table.
load_layout timeout 60 "$wine" "$layout_exe" </dev/null 2>/dev/null || exit 1

# set_dpi DPI: the scale of the prefix's screen, for the programs started next.
set_dpi() {
    timeout 60 "$wine" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$1" /f \
        </dev/null >/dev/null 2>&1
}
# A run that stopped half-way may have left another scale behind.
set_dpi 96 || fail "could not set the screen to 96 dpi"

# winebrowser hands web addresses to xdg-open; this one writes them down.
mkdir "$work/bin"
printf '#!/bin/sh\nprintf "%%s\\n" "$*" >>"%s/opened"\n' "$work" >"$work/bin/xdg-open"
chmod +x "$work/bin/xdg-open"
export PATH="$work/bin:$PATH"

probe() { timeout 30 "$wine" "$probe_exe" "$@" </dev/null 2>/dev/null; }

caption="Tolvane1.0  作者：$author"
about_title="关于："
about_text="作者：$author"$'\r\n'"感谢捐助："$'\r\n'"$donors_1"$'\r\n'"$donors_2"$'\r\n'"（排名不分先后）"$'\r\n'"程序编写日期：2010/09/08"

# inspect TITLE: the window's description from inside the prefix, in
# $work/window (see win_probe.cpp); 2 when the program has gone.
inspect() {
    kill -0 "$app_pid" 2>/dev/null || return 2
    probe window "$1" >"$work/window" || return 1
}
# child_text CLASS TEXT: whether a child of the inspected window shows TEXT.
child_text() {
    local shown=${2//$'\r'/\\r}
    shown=${shown//$'\n'/\\n}
    awk -v class="$1" '$1 == "child" && $2 == class { sub(/^[^ ]* [^ ]* [^ ]* [^ ]* [^ ]* [^ ]* [^ ]* /, ""); print }' \
        "$work/window" | grep -Fxq -- "$shown"
}
# control NAME: the inspected line of a control of the table, found by its
# place at 96 dpi: "child CLASS X Y W H STATE TEXT".
control() {
    local place l t w h
    place=$(layout_place "$1") || return 1
    read -r l t w h <<<"$place"
    awk -v x="$l" -v y="$t" '$1 == "child" && $3 == x && $4 == y' "$work/window"
}
# output_state STATE: the output area's state is STATE ("vscroll" or "-").
output_state() {
    inspect "$caption" && [ "$(awk '$2 == "TolvaneOutputArea" { print $7 }' "$work/window")" = "$1" ]
}
# Where the client area is on the screen, from the last inspect.
client_origin() { awk '$1 == "client" { print $2, $3 }' "$work/window"; }

texts_shown() {
    local text
    for text in "$@"; do
        child_text Static "$text" || child_text Button "$text" || { echo "no control shows $text"; return 1; }
    done
}
shown_now() { inspect "$caption" && texts_shown "$@"; }
chinese_texts=(ADSL接口名 外网接口名 NTH负载 暂时只支持3X,在330版本上测试通过. 点击开始生成脚本 关于本程序)
english_texts=("PPPoE interface prefix" "WAN interface prefix" Lines LAN Nth "Generate script"
    "Copy to clipboard" Clear About "For 3.x; tested on 3.30.")

# labels_fit: in the inspected window every label lies inside the client
# area and overlaps no other control.
labels_fit() {
    awk '$1 == "client" { cw = $4; ch = $5 }
         $1 == "child" { n++; c[n] = $2; x[n] = $3; y[n] = $4; w[n] = $5; h[n] = $6; line[n] = $0 }
         END {
             for (i = 1; i <= n; i++) {
                 if (c[i] != "Static") continue
                 if (x[i] < 0 || y[i] < 0 || x[i] + w[i] > cw || y[i] + h[i] > ch) { print "cut off: " line[i]; bad = 1 }
                 for (j = 1; j <= n; j++)
                     if (j != i && w[j] > 0 && h[j] > 0 && x[i] < x[j] + w[j] && x[j] < x[i] + w[i] &&
                         y[i] < y[j] + h[j] && y[j] < y[i] + h[i]) { print line[i] " overlaps " line[j]; bad = 1 }
             }
             if (n < 20) { print "only " n " controls"; bad = 1 }
             exit bad
         }' "$work/window"
}

# start_app [ARG...]: tolvane.exe with ARGs, as it starts for the first time:
# what an earlier start remembered is removed first.
start_app() {
    timeout 60 "$wine" reg delete 'HKCU\Software\Tolvane' /f >/dev/null 2>&1 </dev/null
    "$wine" "$app" "$@" >"$work/app.log" 2>&1 </dev/null &
    app_pid=$!
    poll 300 inspect "$caption" && read -r client_x client_y <<<"$(client_origin)" && return 0
    echo "tolvane.exe showed no window ($(kill -0 "$app_pid" 2>/dev/null && echo running || echo exited)): $(head -c 500 "$work/app.log")"
    return 1
}
stop_app() {
    stop "$app_pid"
    app_pid=""
}

# centre NAME: prints "x y" on the screen.
centre() {
    local at x y
    at=$(layout_centre "$1") || return 1
    read -r x y <<<"$at"
    echo "$((client_x + x)) $((client_y + y))"
}

# state_is NAME WORD: control NAME has WORD in its state in the last inspect.
state_is() {
    local line
    line=$(control "$1") || return 1
    [[ ",$(awk '{ print $7 }' <<<"$line")," == *",$2,"* ]]
}
# text_of NAME: what control NAME shows in the last inspect.
text_of() { control "$1" | sed -E 's/^([^ ]* ){7}//'; }
# Each "now" inspects the window again, so it can be polled.
now_state_is() { inspect "$caption" && state_is "$@"; }
now_not_state_is() { inspect "$caption" && ! state_is "$@"; }
now_shows() { inspect "$caption" && [ "$(text_of "$1")" = "$2" ]; }
now_shows_other() { inspect "$caption" && [ "$(text_of "$1")" != "$2" ]; }
# A click went home: the control has the focus, or a modal box it brought up
# has taken it.
now_clicked() { inspect "$caption" && { state_is "$1" focus || grep -qx 'modal 1' "$work/window"; }; }

# act STEP...: one step at a time, and each is seen done before the next, so
# a slow machine cannot reorder them: a step clicks a control by name;
# NAME=VALUE clicks into a field, selects all of it with Ctrl+A and types
# VALUE over it; +KEY presses KEY where the focus is. Done means: a clicked
# control has the focus (or a box it opened does), a clicked box changed its
# tick, a clicked drop-down list is open, a typed field shows VALUE, Escape
# closed the list, and Down or Up on it chose another item.
act() {
    local s name key before at x y
    # Each wait leaves the window's state as it last saw it in $work/window:
    # that is the next step's "before", with no extra look.
    inspect "$caption" || return 1
    for s in "$@"; do
        if [[ $s == +* ]]; then
            key=${s#+}
            before=$(text_of Combo1)
            xdotool key "$key" || return 1
            if [ "$key" = Escape ] && state_is Combo1 dropped; then
                poll 100 now_not_state_is Combo1 dropped || { echo "act: Escape left the list open"; return 1; }
            elif [[ $key == Down || $key == Up ]] && state_is Combo1 focus; then
                poll 100 now_shows_other Combo1 "$before" || { echo "act: $key chose no other version"; return 1; }
            else
                inspect "$caption" || return 1
            fi
            continue
        fi
        name=${s%%=*}
        name=${name%\~} # the focus shows the click all the same
        at=$(centre "$name") || return 1
        read -r x y <<<"$at"
        case $name in
        Check*)
            if state_is "$name" checked; then before=now_not_state_is; else before=now_state_is; fi
            xdotool mousemove "$x" "$y" click 1 || return 1
            poll 100 "$before" "$name" checked || { echo "act: $name did not change its tick"; return 1; }
            ;;
        Combo*)
            xdotool mousemove "$x" "$y" click 1 || return 1
            poll 100 now_state_is "$name" dropped || { echo "act: $name did not open"; return 1; }
            ;;
        *)
            xdotool mousemove "$x" "$y" click 1 || return 1
            poll 100 now_clicked "$name" || { echo "act: $name did not take the click"; return 1; }
            ;;
        esac
        if [[ $s == *=* ]]; then
            xdotool key ctrl+a type -- "${s#*=}" || return 1
            poll 100 now_shows "$name" "${s#*=}" || { echo "act: $name does not show '${s#*=}': $(text_of "$name")"; return 1; }
        fi
    done
}

# The clipboard holds a known text before each case, so a copy that never
# happens cannot pass for one that did.
sentinel="tolvane-wine-sentinel-$$"
# set_sentinel: the clipboard holds the sentinel, as read back. Under load
# wine's clipboard can be busy, or lose a text its owner put just before
# leaving, so it is put again until it reads back.
set_sentinel() { poll 20 sentinel_put; }
sentinel_put() {
    probe put "$sentinel" && probe clipboard >"$work/clip" && [ "$(cat "$work/clip")" = "$sentinel" ] ||
        return 1
}
# copied [OLD]: the clipboard holds something other than OLD (the sentinel by
# default); its bytes are left in $work/clip.
copied() { probe clipboard >"$work/clip" && [ "$(cat "$work/clip")" != "${1:-$sentinel}" ]; }
expect_clip() { # expect_clip FILE DESCRIPTION
    if cmp -s "$work/clip" "$1"; then
        pass
    else
        fail "$2: clipboard differs from $(basename "$1")"
        diff <(tr -d '\r' <"$1") <(tr -d '\r' <"$work/clip") | head -n 6
        od -c "$work/clip" | tail -n 3
    fi
}

# box_shown TITLE: a top-level X window of that exact name is shown, and its
# id is in $box.
box_shown() {
    box=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1)
    [ -n "$box" ]
}
box_gone() { ! probe window "$1" >/dev/null; }
focus_box() { box_shown "$1" && xdotool windowfocus --sync "$box" 2>/dev/null; }
# After a modal dialog closes, the window may take a click before it takes
# input again: a box is ticked and a script shown once the window says so.
# The state field lists "checked" among others ("checked,focus" once clicked).
ticked() { inspect "$caption" && state_is "$1" checked; }
tick() {
    local try
    ticked "$1" && return 0
    for try in 1 2 3; do
        act "$1" && poll 20 ticked "$1" && return 0
    done
    return 1
}
generated() { inspect "$caption" && [[ "$(control Label10)" == *" # tolvane "* ]]; }

# The expected scripts, from the Windows command-line program.
expect_script() { # expect_script NAME ARGS...: $work/NAME from tolvane-script.exe ARGS
    local name=$1
    shift
    timeout 120 "$wine" "$cli" "$@" >"$work/$name" 2>"$work/cli.err" </dev/null ||
        fail "tolvane-script.exe $*: exit $? ($(head -c 300 "$work/cli.err"))"
}
expect_script nth --mode nth
expect_script pcc --mode pcc
expect_script lanip --mode pcc --lanip "$lanip"
expect_script adslnum --mode nth --adslnum 5
expect_script ros7 --ros 7 --mode pcc
expect_script undo6 --ros 6 --undo
# Three accounts with weights 2,1,1, as the dialog below enters them.
printf 'alice\tpw1\nbob\tpw2\ncarol\tp w3\n' >"$work/logins"
timeout 120 "$wine" "$cli" --ros 7 --mode pcc --weights 2,1,1 --logins - <"$work/logins" \
    >"$work/accounts" 2>"$work/cli.err" ||
    fail "tolvane-script.exe --logins -: exit $? ($(head -c 300 "$work/cli.err"))"
# The dialog's interface and probe columns and its settings, as the case
# below enters them.
expect_script settings --ros 7 --mode pcc --wan-interfaces ether2,ether3,vlan6 \
    --probes 1.1.1.1,8.8.8.8,9.9.9.9 --no-wan-list --direct 10.99.0.0/16
printf ' ' >"$work/blank"

# The FormView contract: every kind of control, and an id with no control,
# as the Qt window and the fake view answer.
if timeout 120 "$wine" "$form_view_harness" >"$work/contract" 2>"$work/contract.err" </dev/null; then
    pass
else
    fail "the Windows window breaks the FormView contract: $(tr -d '\r' <"$work/contract" | head -n 12)"
fi

# Size, title and place: the client area at 96 dpi, the frame centred on the
# work area, the caption as Windows and X see it.
if start_app; then
    read -r _ _ _ width height < <(grep '^client ' "$work/window")
    [ "$width" = 608 ] && [ "$height" = 630 ] && pass || fail "client area is ${width}x$height, wanted 608x630"
    read -r _ fl ft fr fb < <(grep '^frame ' "$work/window")
    read -r _ wl wt wr wb < <(grep '^work ' "$work/window")
    dx=$(((fl + fr) - (wl + wr)))
    dy=$(((ft + fb) - (wt + wb)))
    [ "${dx#-}" -le 2 ] && [ "${dy#-}" -le 2 ] && pass ||
        fail "frame $fl,$ft-$fr,$fb is not centred on the work area $wl,$wt-$wr,$wb"
    win=$(xdotool search --onlyvisible --name '^Tolvane1\.0' | head -n 1)
    [ -n "$win" ] && [ "$(xdotool getwindowname "$win")" = "$caption" ] && pass ||
        fail "no X window named '$caption'"
    # The table's texts reach their controls, Chinese included.
    # A window still busy starting up lets the probe's questions time out
    # and reads as textless: asked again until it answers.
    check "labels and buttons carry the table's texts" poll 50 shown_now "${chinese_texts[@]}"
    check "Chinese labels fit their room" labels_fit
    cp "$work/window" "$work/window-96"
    for item in 1 2; do # Label13's note for 6.x and 7.x
        act Combo1 +Escape +Down && inspect "$caption" &&
            check "Chinese labels fit their room with version item $item" labels_fit
    done
else
    fail "start-up"
fi
stop_app

# The English window: LANG decides under wine, as for any wine program.
chinese_caption=$caption
caption="Tolvane1.0  by $author"
if TOLVANE_LANG= LC_ALL= LANG=en_US.UTF-8 start_app; then
    pass
    check "English labels and buttons" poll 50 shown_now "${english_texts[@]}"
    check "English labels fit their room" labels_fit
    for item in 1 2; do
        act Combo1 +Escape +Down && inspect "$caption" &&
            check "English labels fit their room with version item $item" labels_fit
    done
    import -window root -crop "608x630+$client_x+$client_y" +repage "$work/shot-en.png"
    [ -n "${TOLVANE_SCREENSHOT_DIR:-}" ] && cp "$work/shot-en.png" "$TOLVANE_SCREENSHOT_DIR/wine-en.png"
else
    fail "English window: start-up"
fi
stop_app
# Generate and Copy give the same bytes as in Chinese; the boxes speak English.
export TOLVANE_LANG=en
for entry in "Nth|Check1 Command1 Command2|nth" "7.x, PCC|Combo1 +Escape +Down +Down Check2 Command1 Command2|ros7"; do
    IFS='|' read -r desc steps expected <<<"$entry"
    set_sentinel || { fail "English $desc: could not put a text on the clipboard"; continue; }
    read -r -a step_list <<<"$steps"
    if start_app && act "${step_list[@]}" && poll 50 copied; then
        expect_clip "$work/$expected" "English $desc"
    else
        fail "English $desc: nothing was copied"
    fi
    stop_app
done
if start_app && act Check1 Text2=0 Command1 && poll 100 box_shown "Input error"; then
    if poll 50 inspect "Input error" && child_text Static "Lines must be a whole number from 1 to 64."; then
        pass
    else
        fail "English input error box:"
        cat "$work/window"
    fi
    xdotool windowfocus --sync "$box" key Return
else
    fail "English: no input error box titled 'Input error'"
fi
stop_app
if start_app && act Command4 && poll 100 box_shown "About"; then
    poll 50 inspect "About" && child_text Static "Author: $author"$'\r\n'"Thanks for donations:"$'\r\n'"$donors_1_en"$'\r\n'"$donors_2_en"$'\r\n'"(in no particular order)"$'\r\n'"Written: 2010/09/08" &&
        pass || fail "English About box text: $(grep '^child Static' "$work/window")"
    xdotool windowfocus --sync "$box" key Return
else
    fail "English: no About box"
fi
stop_app
if start_app && act Combo1 +Escape +Down +Down Command5 && poll 100 box_shown "Line accounts"; then
    poll 50 inspect "Line accounts" && texts_shown Line User Password Weight "Show passwords" OK Cancel &&
        pass || fail "English accounts dialog: $(grep '^child' "$work/window" | head -n 12)"
    xdotool windowfocus --sync "$box" key Escape
else
    fail "English: no accounts dialog titled 'Line accounts'"
fi
stop_app
export TOLVANE_LANG=zh
caption=$chinese_caption
rm -f "$work/opened"

# The cases the Qt window runs too, and the undo script it has no case for.
cases=("${click_cases[@]}" "6.x undo script|Combo1 +Escape +Down Command6 Command2|undo6")
for entry in "${cases[@]}"; do
    IFS='|' read -r desc steps expected <<<"$entry"
    expected=$work/$expected
    set_sentinel || { fail "$desc: could not put a text on the clipboard"; continue; }
    if ! start_app; then
        fail "$desc: start-up"
        stop_app
        continue
    fi
    read -r -a step_list <<<"$steps"
    if ! act "${step_list[@]}"; then
        fail "$desc: xdotool failed"
    elif ! poll 50 copied; then
        fail "$desc: nothing was copied; the clipboard holds: $(head -c 80 "$work/clip")"
    else
        expect_clip "$expected" "$desc"
    fi
    stop_app
done

# Tab order: from the first field, where the window starts, Tab visits the
# other four fields, the version, the four commands, the two boxes, the
# findings list and the export's button, then comes round to the first field
# again (the greyed controls are passed over).
# Tabbing into a field selects its text, so a typed digit replaces it.
if start_app; then
    win=$(xdotool search --onlyvisible --name '^Tolvane1\.0' | head -n 1)
    xdotool windowfocus --sync "$win" key --delay 30 Tab type 2
    xdotool key --delay 30 Tab type 3
    xdotool key --delay 30 Tab type 4
    xdotool key --delay 30 Tab type 5
    xdotool key --delay 30 Tab Tab Tab Tab Tab Tab space Tab Tab Tab Tab type 1
    tab_order() {
        inspect "$caption" || return
        local name want line
        for name in Text1=1 Text2=2 Text3=3 Text4=4 Text5=5 Check1=checked; do
            want=${name#*=}
            line=$(control "${name%%=*}")
            [[ " $line " == *" $want "* ]] || return 1
        done
        [[ " $(control Check2) " == *" - "* ]]
    }
    if poll 50 tab_order; then
        pass
    else
        fail "Tab did not go round the table's tab order:"
        grep -E '^child (Edit|Button)' "$work/window"
    fi
else
    fail "tab order: start-up"
fi
stop_app

# 7.x with an account and a weight per line, entered in the accounts dialog:
# the clipboard holds what the command-line program writes for them.
set_sentinel
# The dialog opens on the first line's kind; a row of new PPPoE lines holds
# six Tab stops (kind, WAN interface, user, password, weight, probe: the
# gateway is greyed).
if start_app && act Combo1 +Escape +Down +Down Command5 && poll 100 box_shown "线路账号"; then
    xdotool windowfocus --sync "$box" key --delay 60 Tab Tab type --delay 60 alice
    xdotool key --delay 60 Tab type --delay 60 pw1
    xdotool key --delay 60 Tab type --delay 60 2
    xdotool key --delay 60 Tab Tab Tab Tab type --delay 60 bob
    xdotool key --delay 60 Tab type --delay 60 pw2
    xdotool key --delay 60 Tab Tab Tab Tab Tab type --delay 60 carol
    xdotool key --delay 60 Tab type --delay 60 "p w3"
    xdotool key --delay 60 Return
    poll 50 box_gone "线路账号" || fail "Return did not close the accounts dialog"
    tick Check2 || fail "Check2 was not ticked after the accounts dialog"
    act Command1 && poll 50 generated && act Command2
    if poll 50 copied; then
        expect_clip "$work/accounts" "7.x with accounts and weights 2,1,1"
    else
        fail "7.x with accounts: nothing was copied"
    fi
else
    fail "7.x: no accounts dialog titled 线路账号"
fi
stop_app

# A router's export, chosen in the system's open dialog by typing its path:
# the fields, the accounts dialog's row and the findings list fill in; a
# second file replaces the first, and its error refuses Generate.
export_title="读取路由器配置"
# read_export FIXTURE: clicks the button and opens FIXTURE in the dialog.
read_export() {
    # A click just after a box closed can be lost: clicked again until the
    # dialog shows (the window takes none while it does).
    local try shown=1
    for try in 1 2 3; do
        act Command7 && poll 40 box_shown "$export_title" && shown=0 && break
    done
    [ "$shown" = 0 ] || { echo "no open dialog titled $export_title"; return 1; }
    # The file name box has the focus; a path from Z: names the file itself.
    xdotool windowfocus --sync "$box" type --delay 20 "Z:${router_fixtures//\//\\}\\$1"
    xdotool key --delay 60 Return
    poll 50 box_gone "$export_title" || { echo "the open dialog stayed"; return 1; }
}
# listed TEXT: the findings list holds the line TEXT.
listed() {
    inspect "$caption" || return 1
    awk '$1 == "child" && $2 == "ListBox" { sub(/^[^ ]* [^ ]* [^ ]* [^ ]* [^ ]* [^ ]* [^ ]* /, ""); print }' \
        "$work/window" | sed 's/\\n/\n/g' | grep -Fxq -- "$1"
}
listed_start() { listed_lines && awk -v p="$1" 'index($0, p) == 1 { found = 1 } END { exit !found }' "$work/listed"; }
not_listed_part() { listed_lines && ! grep -Fq -- "$1" "$work/listed"; }
listed_lines() {
    inspect "$caption" || return 1
    awk '$1 == "child" && $2 == "ListBox" { sub(/^[^ ]* [^ ]* [^ ]* [^ ]* [^ ]* [^ ]* [^ ]* /, ""); print }' \
        "$work/window" | sed 's/\\n/\n/g' >"$work/listed"
}
# shows NAME TEXT: the control NAME shows TEXT.
shows() { inspect "$caption" && [[ "$(control "$1")" == *" $2" ]]; }
user_shown() { inspect "线路账号" && child_text Edit gagar15kv119d1; }
copy_refusal_names_generate() {
    inspect "复制脚本" && grep -q '^child Static .*没有复制：.*点击开始生成脚本' "$work/window"
}
details_give_fix() {
    inspect "检查结果" && grep -q '^child Edit .*FastTrack已开启（filter规则.*原规则保持不变' "$work/window"
}
refusal_names_error() {
    inspect "与路由器配置冲突" && grep -q '^child Static .*错误\[no-wan-list\]' "$work/window"
}
set_sentinel
if start_app && act Text2=1 && read_export v7_defconf_rb2011.rsc; then
    check "export: the version filled in" poll 50 shows Combo1 7.x
    check "export: the LAN filled in" shows Text5 192.168.88.0/24
    check "export: the first line of the findings names the file" \
        listed "已读取\"v7_defconf_rb2011.rsc\"（RouterOS \"7.6\"）"
    # The router's DHCP uplink is line 1 as tolvane-script makes it, so its
    # default route is the line's and no finding.
    check "export: the router's DHCP uplink is line 1" listed_start '已填入线路1的上行"dhcp:ether1"'
    check "export: no default-route finding for the line's own route" not_listed_part 'default-route'
    # A double-click, and Enter on the list, open every line whole: the
    # FastTrack note the list shortens.
    at=$(centre List1) && read -r x y <<<"$at"
    for open in "click --repeat 2 --delay 80 1" "click 1 key --delay 60 Return"; do
        # shellcheck disable=SC2086 # the xdotool words of each way
        xdotool mousemove "$x" "$y" $open
        if poll 100 box_shown "检查结果"; then
            check "export: the details show the findings whole ($open)" poll 50 details_give_fix
            # The long box's X window can be made anew after it shows: the
            # one found last is focused.
            poll 50 focus_box "检查结果" && xdotool key --delay 60 Return
            poll 50 box_gone "检查结果" || fail "Return did not close the details"
        else
            fail "export: the findings list did not open ($open)"
        fi
    done
    tick Check2 || fail "export: Check2 was not ticked after the details"
    act Command1 && poll 50 generated && act Command2
    if poll 50 copied; then
        grep -q 'interface=ether1 ' "$work/clip" && grep -q '192\.168\.88\.0/24' "$work/clip" && pass ||
            fail "export: the script does not dial on ether1 for 192.168.88.0/24"
    else
        fail "export: nothing was copied"
    fi
    if read_export v6_pppoe_cp1251_scripts.rsc; then
        check "export: another file replaces the version" poll 50 shows Combo1 6.x
        check "export: and the LAN it filled in" shows Text5 192.168.2.0/24
        check "export: the missing WAN list is listed as an error" \
            listed '错误[no-wan-list]：路由器上没有接口列表"WAN"'
        if act Command5 && poll 100 box_shown "线路账号"; then
            check "export: the accounts dialog shows the export's user" \
                poll 50 user_shown
            xdotool windowfocus --sync "$box" key Escape
            poll 50 box_gone "线路账号" || fail "Escape did not close the accounts dialog"
        else
            fail "export: no accounts dialog"
        fi
        act Command1
        if poll 100 box_shown "与路由器配置冲突"; then
            check "export: the refusal names the error" \
                poll 50 refusal_names_error
            xdotool windowfocus --sync "$box" key Return
            poll 50 box_gone "与路由器配置冲突" || fail "Return did not close the refusal"
        else
            fail "export: Generate was not refused over the missing WAN list"
        fi
        # Clear empties the output alone; 忘记配置 puts back what the export chose.
        act Command3
        check "export: Clear keeps the export" poll 50 shows Combo1 6.x
        # The button greys as it forgets and hands the focus on, so the click
        # is seen by what it does.
        at=$(centre Command8) && read -r x y <<<"$at" && xdotool mousemove "$x" "$y" click 1
        check "export: forgetting the export puts back the version" poll 50 shows Combo1 3.x
        check "export: the read button has the focus after forgetting" state_is Command7 focus
    else
        fail "export: the second file was not read"
    fi
else
    fail "export: start-up or the open dialog"
fi
stop_app

# tolvane.exe FILE reads FILE as the router's export: a router that dials two
# lines sets the count to 2; PCC, Generate, Copy; Clear; Generate, Copy give
# tolvane-script.exe's script for that export both times.
two_lines="Z:${router_fixtures//\//\\}\\v7_defconf_two_pppoe.rsc"
expect_script two --router-export "$two_lines" --adslnum 2 --mode pcc
set_sentinel
if start_app "$two_lines" && poll 100 shows Text2 2 && tick Check2 && act Command1 &&
    poll 50 generated && act Command2 && poll 50 copied; then
    expect_clip "$work/two" "tolvane.exe FILE, PCC"
    set_sentinel
    if act Command3 Command1 && poll 50 generated && act Command2 && poll 50 copied; then
        expect_clip "$work/two" "tolvane.exe FILE, PCC after Clear"
    else
        fail "tolvane.exe FILE: nothing copied after Clear"
    fi
else
    fail "tolvane.exe FILE: start-up, the line count or nothing copied"
fi
stop_app

# 7.x with a WAN interface and a probe per line typed into the dialog, the WAN
# list turned off and a direct destination: as tolvane-script.exe writes it.
set_sentinel
if start_app && act Combo1 +Escape +Down +Down Command5 && poll 100 box_shown "线路账号"; then
    xdotool windowfocus --sync "$box"
    first=1
    for row in "ether2 1.1.1.1" "ether3 8.8.8.8" "vlan6 9.9.9.9"; do
        read -r wan probe <<<"$row"
        # From the last probe to the next row's kind, then on to its interface.
        [ "$first" = 1 ] || xdotool key --delay 60 Tab
        first=0
        xdotool key --delay 60 Tab type --delay 60 "$wan"
        xdotool key --delay 60 Tab Tab Tab Tab type --delay 60 "$probe"
    done
    # The box after the last row; cleared, Tab passes over the list's name.
    xdotool key --delay 60 Tab space Tab type --delay 60 10.99.0.0/16
    xdotool key --delay 60 Return
    poll 50 box_gone "线路账号" || fail "Return did not close the accounts dialog"
    tick Check2 || fail "Check2 was not ticked after the accounts dialog"
    act Command1 && poll 50 generated && act Command2
    if poll 50 copied; then
        expect_clip "$work/settings" "7.x with WAN interfaces, probes, no WAN list and direct"
    else
        fail "7.x with the dialog's settings: nothing was copied"
    fi
else
    fail "7.x settings: no accounts dialog titled 线路账号"
fi
stop_app

# About: the box with its title and text; the page is opened once it closes.
rm -f "$work/opened"
if start_app && act Command4 && poll 100 box_shown "$about_title"; then
    pass
    if poll 50 inspect "$about_title" && child_text Static "$about_text"; then
        pass
    else
        fail "About box does not show the About text:"
        cat "$work/window"
    fi
    [ ! -e "$work/opened" ] && pass || fail "page opened before the About box was closed"
    xdotool windowfocus --sync "$box" key Return
    poll 50 box_gone "$about_title" && pass || fail "Return did not close the About box"
    if poll 100 test -s "$work/opened"; then
        [ "$(cat "$work/opened")" = "$homepage" ] && pass ||
            fail "opened '$(cat "$work/opened")', wanted '$homepage'"
    else
        fail "no page was opened after the About box"
    fi
else
    fail "no About box titled '$about_title'"
fi
stop_app

# A refused line count: the box says which field is wrong, the output keeps
# the last script, and the field has the focus so a retyped value lands there.
error_title="输入有误"
set_sentinel
if start_app && act Check1 Command1 Text2=0 Command1 && poll 100 box_shown "$error_title"; then
    pass
    if poll 50 inspect "$error_title" && grep -q '^child Static .*ADSL线路数' "$work/window"; then
        pass
    else
        fail "input error box does not name the line count:"
        cat "$work/window"
    fi
    xdotool windowfocus --sync "$box" key Return
    poll 50 box_gone "$error_title" || fail "Return did not close the input error box"
    xdotool key End shift+Home type 5
    # The script shown is for 3 lines: Copy refuses it and says why.
    act Command2
    if poll 100 box_shown "复制脚本"; then
        check "refused line count: Copy names Generate" poll 50 copy_refusal_names_generate
        xdotool windowfocus --sync "$box" key Return
        poll 50 box_gone "复制脚本" || fail "Return did not close the Copy refusal"
    else
        fail "refused line count: an out-of-date script was not refused"
    fi
    act Command1 Command2
    if poll 50 copied; then
        expect_clip "$work/adslnum" "refused line count: retyped into the focused field"
    else
        fail "refused line count: the retyped count did not reach Text2"
    fi
else
    fail "no input error box for a line count of 0"
fi
stop_app

# The picture. Under each label the background picture shows (its pixels,
# give or take the JPEG decoders' rounding), the text is blue, and Chinese is
# drawn with real glyphs: a font without them draws one box or mark per
# character, all alike, where real characters differ.
pixels() { # pixels IMAGE GEOMETRY: "r g b" per pixel, row by row
    convert "$1" -crop "$2" +repage -depth 8 txt:- |
        sed -nE 's/^[0-9]+,[0-9]+: *\(([0-9.]+),([0-9.]+),([0-9.]+).*/\1 \2 \3/p'
}
# see_through GEOMETRY NAME: the pixels that are not blue ink match the picture.
see_through() {
    paste -d' ' <(pixels "$work/shot.png" "$1") <(pixels "$picture" "$1") | awk -v what="$2" '
        function abs(v) { return v < 0 ? -v : v }
        $3 - $1 > 40 { next }
        { n++; d += abs($1 - $4) + abs($2 - $5) + abs($3 - $6) }
        END {
            if (n == 0 || d / n / 3 > 2) { printf "%s: background differs from the picture by %.1f on average\n", what, n ? d / n / 3 : -1; exit 1 }
        }'
}
# real_glyphs GEOMETRY NAME INK: the text in the area, in ink of colour INK
# (blue or dark), falls into runs of inked columns that are not all alike.
real_glyphs() {
    local w=${1%%x*}
    pixels "$work/shot.png" "$1" | awk -v w="$w" -v what="$2" -v ink="$3" '
        {
            x = (NR - 1) % w
            inked = ink == "blue" ? ($3 > 150 && $1 < 110 && $2 < 110) : ($1 + $2 + $3 < 600)
            if (inked) { count[x]++; total++; if (ink == "blue") blue++ }
        }
        END {
            runs = 0; same = 1
            for (x = 0; x <= w; x++) {
                if (count[x] > 0) { if (!open) { runs++; open = 1; width[runs] = 0; mass[runs] = 0 } width[runs]++; mass[runs] += count[x] }
                else open = 0
            }
            for (r = 2; r <= runs; r++) if (width[r] != width[1] || mass[r] != mass[1]) same = 0
            if (total < 40) { printf "%s: hardly any %s text drawn (%d pixels)\n", what, ink, total; exit 1 }
            if (runs < 2 || same) { printf "%s: %d glyph runs, all alike: boxes, not characters\n", what, runs; exit 1 }
        }'
}
# The output area shows its scroll bar only while the script is taller.
if start_app && { output_state - || fail "scroll bar on the empty output area"; } && act Check1 Command1; then
    poll 50 output_state vscroll && pass || fail "no scroll bar for a script taller than the output area"
    # Drawn and still: two pictures in a row alike.
    still() {
        import -window root -crop "608x630+$client_x+$client_y" +repage "$work/shot.png" &&
            import -window root -crop "608x630+$client_x+$client_y" +repage "$work/again.png" &&
            cmp -s "$work/shot.png" "$work/again.png"
    }
    poll 50 still || fail "the window did not hold still for a picture"
    # The script's rows: each starts at the left edge, or a continuation
    # stands in by the indent; the text's own blanks never start a row.
    read -r _ _ ox oy ow oh _ < <(control Label10)
    check "the output area's continuations are indented" \
        awk -v w="$((ow - 24))" '
            { x = (NR - 1) % w; y = int((NR - 1) / w) }
            $1 + $2 + $3 < 384 { if (!(y in left) || x < left[y]) left[y] = x }
            END {
                for (y = 0; y < 4096; y++) {
                    if (y in left) { if (!open) { open = 1; row = left[y] } else if (left[y] < row) row = left[y] }
                    else if (open) { open = 0; rows++; if (row <= 3) flush++; else if (row >= 12) indented++; else { print "a row starts at x=" row; bad = 1 } }
                }
                if (flush < 3 || indented < 3) { print rows " rows: " flush " at the edge, " indented " indented"; bad = 1 }
                exit bad
            }' <(pixels "$work/shot.png" "$((ow - 24))x$((oh - 4))+$((ox + 2))+$((oy + 2))")
    [ -n "${TOLVANE_SCREENSHOT_DIR:-}" ] && cp "$work/shot.png" "$TOLVANE_SCREENSHOT_DIR/wine-zh.png"
    inspect "$caption"
    picture_height=$(identify -format %h "$picture")
    found=0
    while read -r _ class x y w h _ text; do
        [[ $text == *[![:ascii:]]* ]] || continue
        case $class in
        Static)
            found=$((found + 1))
            # Below the picture (the steering rows) the window's own colour shows.
            [ "$((y + h))" -gt "$picture_height" ] ||
                check "label '$text' shows the picture" see_through "${w}x$h+$x+$y" "$text"
            # Latin letters would differ from each other even next to boxes.
            [[ $text == *[[:ascii:]]* ]] ||
                check "label '$text' is drawn in blue Chinese glyphs" real_glyphs "${w}x$h+$x+$y" "$text" blue
            ;;
        Button)
            found=$((found + 1))
            # Inside the border, which is dark too.
            check "button '$text' is drawn in Chinese glyphs" real_glyphs "$((w - 8))x$((h - 8))+$((x + 4))+$((y + 4))" "$text" dark
            ;;
        esac
    done < <(grep '^child ' "$work/window")
    [ "$found" -ge 10 ] && pass || fail "only $found Chinese labels and buttons found"
    act Command3
    poll 50 output_state - && pass || fail "scroll bar left after Clear"
    # A larger window gives its room to the output area (877x383 from 577x233
    # for 300x200 more) and the findings list, which ends above the steering rows.
    grown() {
        inspect "$caption" && grep -q '^client [0-9-]* [0-9-]* 908 830$' "$work/window" &&
            awk '$2 == "TolvaneOutputArea" { ow = $5; oh = $6 } $2 == "ListBox" { lb = $4 + $6 }
                 END { exit !(ow == 877 && oh == 383 && lb >= 650 && lb <= 670) }' "$work/window"
    }
    probe size "$caption" 908 830
    check "the output area and the findings list take a larger window's room" poll 100 grown
else
    fail "screenshot: start-up"
fi
stop_app

# At 150 % the window is laid out from the same twips at 144 dpi: every
# control one and a half times as far from the corner, and all but the
# labels (sized to their text) one and a half times as large; a drop-down
# list's height is the system's, from its font.
if set_dpi 144 && start_app; then
    read -r _ _ _ width height < <(grep '^client ' "$work/window")
    [ "$width" = 912 ] && [ "$height" = 945 ] && pass || fail "144 dpi: client area is ${width}x$height, wanted 912x945"
    check "144 dpi: controls at one and a half times their 96 dpi places" \
        awk 'function off(a, b) { d = 2 * a - 3 * b; return d > 2 || d < -2 }
             FNR == 1 { file++ }
             $1 != "child" { next }
             file == 1 { n1++; x[n1] = $3; y[n1] = $4; w[n1] = $5; h[n1] = $6; c[n1] = $2; next }
             {
                 n2++
                 if ($2 != c[n2] || off($3, x[n2]) || off($4, y[n2]) ||
                     ($2 != "Static" && off($5, w[n2])) ||
                     ($2 != "Static" && $2 != "ComboBox" && off($6, h[n2]))) {
                     print "at 144 dpi: " $0; bad = 1
                 }
             }
             END { if (n1 != n2 || n1 == 0) { print n1 " controls at 96 dpi, " n2 " at 144"; bad = 1 } exit bad }' \
        "$work/window-96" "$work/window"
else
    fail "144 dpi: start-up"
fi
stop_app
set_dpi 96

finish
