#!/usr/bin/env bash
# Makes the README's pictures of both windows again: the Qt window on a
# private Xvfb and the Win32 window under wine on another, each in Chinese and
# in English, with a 7.x PCC script generated so that the output area shows
# long lines broken at blanks.
# Usage: tools/screenshots.sh [OUT_DIR]        (default: docs/screenshots)
# Needs build/dev (cmake --build --preset dev) for tolvane and control-layout,
# and build/mingw (cmake --build --preset mingw) for tolvane.exe; without the
# latter only the Qt pictures are made. Xvfb, xdotool and import
# (imagemagick) must be installed (tools/install-deps.sh).
set -u
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
out=${1:-$root/docs/screenshots}
dev=$root/build/dev
mingw=$root/build/mingw

source "$root/tests/support/procs.sh"
source "$root/tests/support/xvfb.sh"
source "$root/tests/support/layout.sh"

for tool in Xvfb xdotool import convert cmp; do
    command -v "$tool" >/dev/null || { echo "screenshots: $tool is not installed" >&2; exit 1; }
done
for file in "$dev/app/tolvane" "$dev/tests/control-layout"; do
    [ -x "$file" ] || { echo "screenshots: no $file; build the dev preset first" >&2; exit 1; }
done
mkdir -p "$out"

xvfb_pid=""
app_pid=""
wineserver=""
open_scratch app_pid

start_xvfb "$work" || exit 1
load_layout "$dev/tests/control-layout" || exit 1

# The program's visible window, by its caption, in $win.
find_window() {
    kill -0 "$app_pid" 2>/dev/null || return 2
    win=$(xdotool search --onlyvisible --name '^Tolvane1\.0' 2>/dev/null | head -n 1)
    [ -n "$win" ]
}
# Raw pixels: a PNG carries the time it was made, so two alike would differ.
grab() { import -window "$win" "ppm:$1" 2>/dev/null; }
# changed FILE: the window now looks otherwise than FILE and holds still
# (two grabs alike), its picture in $work/now.ppm.
changed() {
    grab "$work/a.ppm" && ! cmp -s "$work/a.ppm" "$1" || return 1
    grab "$work/now.ppm" && cmp -s "$work/a.ppm" "$work/now.ppm"
}
click() {
    local at x y
    at=$(layout_centre "$1") || return 1
    read -r x y <<<"$at"
    xdotool mousemove --window "$win" "$x" "$y" click 1
}

# shoot NAME COMMAND...: starts the window, chooses 7.x from the keyboard
# (from the first field, Tab reaches the version list as the eleventh stop;
# Down on the closed list chooses the next item), ticks PCC, generates, and
# keeps the picture once the script is drawn.
shoot() {
    local name=$1
    shift
    "$@" >"$work/app.log" 2>&1 </dev/null &
    app_pid=$!
    if ! poll 600 find_window; then
        echo "screenshots: $name: no window: $(head -c 300 "$work/app.log")" >&2
        stop "$app_pid"
        app_pid=""
        return 1
    fi
    poll 100 changed /dev/null # drawn and still
    cp "$work/now.ppm" "$work/before.ppm"
    click Text1 && xdotool key --delay 50 Tab Tab Tab Tab Tab Tab Tab Tab Tab Tab Tab Down Down
    poll 200 changed "$work/before.ppm" && cp "$work/now.ppm" "$work/before.ppm"
    click Check2 && click Command1
    if poll 200 changed "$work/before.ppm"; then
        # No time in the file, so a picture made again of the same window is
        # the same file.
        convert "ppm:$work/now.ppm" -strip "png:$out/$name.png"
        echo "screenshots: $out/$name.png"
    else
        echo "screenshots: $name: the script was not drawn" >&2
    fi
    stop "$app_pid"
    app_pid=""
}

# shoot_dialog NAME TITLE OPEN COMMAND...: starts the window (COMMAND names
# the export to read at start), opens a dialog (OPEN: "details", Enter in the
# findings list; "accounts", three lines, then the accounts button) and keeps
# the picture of the dialog titled TITLE once it holds still.
shoot_dialog() {
    local name=$1 title=$2 open=$3 box=""
    shift 3
    "$@" >"$work/app.log" 2>&1 </dev/null &
    app_pid=$!
    if ! poll 600 find_window; then
        echo "screenshots: $name: no window: $(head -c 300 "$work/app.log")" >&2
        stop "$app_pid"
        app_pid=""
        return 1
    fi
    poll 100 changed /dev/null # drawn and still
    case $open in
    details) click List1 && xdotool key Return ;;
    accounts) click Text2 && xdotool key ctrl+a type 3 && click Command5 ;;
    esac
    find_box() {
        box=$(xdotool search --onlyvisible --name "^$title\$" 2>/dev/null | head -n 1)
        [ -n "$box" ]
    }
    box_still() {
        import -window "$box" "ppm:$work/b1.ppm" 2>/dev/null &&
            import -window "$box" "ppm:$work/b2.ppm" 2>/dev/null &&
            cmp -s "$work/b1.ppm" "$work/b2.ppm"
    }
    if poll 200 find_box && poll 200 box_still; then
        convert "ppm:$work/b2.ppm" -strip "png:$out/$name.png"
        echo "screenshots: $out/$name.png"
    else
        echo "screenshots: $name: no dialog titled $title" >&2
    fi
    stop "$app_pid"
    app_pid=""
}

fixtures=$root/tests/router/fixtures

export QT_FONT_DPI=96 QT_ENABLE_HIGHDPI_SCALING=0 QT_SCALE_FACTOR=1
# Each picture is of a first start: nothing an earlier run remembered.
TOLVANE_LANG=zh shoot qt-zh env XDG_CONFIG_HOME="$(mktemp -d "$work/config.XXXXXX")" "$dev/app/tolvane"
TOLVANE_LANG=en shoot qt-en env XDG_CONFIG_HOME="$(mktemp -d "$work/config.XXXXXX")" "$dev/app/tolvane"
# The findings' details with commands to copy, and the accounts of a static line
# and new PPPoE ones, as that export fills them in.
TOLVANE_LANG=zh shoot_dialog qt-details-zh 检查结果 details env XDG_CONFIG_HOME="$(mktemp -d "$work/config.XXXXXX")" "$dev/app/tolvane" "$fixtures/v7_bonding_renames.rsc"
TOLVANE_LANG=en shoot_dialog qt-accounts-en "Line accounts" accounts env XDG_CONFIG_HOME="$(mktemp -d "$work/config.XXXXXX")" "$dev/app/tolvane" "$fixtures/v7_bonding_renames.rsc"

wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
if [ -x "$mingw/app/tolvane.exe" ] && [ -x "$wine" ]; then
    source "$root/tests/windows/wine_prefix.sh"
    export WINEPREFIX=${TOLVANE_WINEPREFIX:-$mingw/wineprefix-screenshots}
    export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
    prepare_prefix "$work" || exit 1
    # No window manager: the X window is the client area, as the layout has it.
    forget() { "$wine" reg delete 'HKCU\Software\Tolvane' /f >/dev/null 2>&1 </dev/null; }
    forget
    TOLVANE_LANG=zh shoot wine-zh "$wine" "$mingw/app/tolvane.exe"
    forget
    TOLVANE_LANG=en shoot wine-en "$wine" "$mingw/app/tolvane.exe"
    forget
    TOLVANE_LANG=zh shoot_dialog wine-details-zh 检查结果 details "$wine" "$mingw/app/tolvane.exe" "Z:${fixtures//\//\\}\\v7_bonding_renames.rsc"
    forget
    TOLVANE_LANG=zh shoot_dialog wine-accounts-zh 线路账号 accounts "$wine" "$mingw/app/tolvane.exe" "Z:${fixtures//\//\\}\\v7_bonding_renames.rsc"
else
    echo "screenshots: no $mingw/app/tolvane.exe or wine; the Win32 window is left out" >&2
fi
