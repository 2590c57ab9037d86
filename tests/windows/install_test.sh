#!/usr/bin/env bash
# Installs the Windows installer silently into a fresh wine prefix, for the
# current user, into a folder of the user's choosing and for all users; starts
# the installed programs; then runs the uninstall command Windows would run and
# checks that nothing of ours is left.
# Usage: install_test.sh SETUP_EXE WINE64 FIXTURES_DIR PROGRAM_EXE...
set -u
setup=$1
wine=$2
fixtures=$3
shift 3
programs=("$@")

here=$(dirname "${BASH_SOURCE[0]}")
source "$here/../support/checks.sh"
source "$here/../support/xvfb.sh"
source "$here/../support/procs.sh"

wineserver=${wine%/*}/wineserver64
[ -x "$wineserver" ] || wineserver=${wine%/*}/wineserver

# No desktop menu entries on this machine from the shortcuts, no Mono or Gecko
# prompts; wine's console text as UTF-8.
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
export LC_ALL=C.UTF-8
unset WAYLAND_DISPLAY DISPLAY

xvfb_pid=""
window_pid=""
open_scratch window_pid
export WINEPREFIX="$work/prefix"

with_window=false
for p in "${programs[@]}"; do
    [ "${p##*/}" = tolvane.exe ] && with_window=true
done
if $with_window; then
    start_xvfb "$work" || exit 1
fi

mkdir -p "$WINEPREFIX"
if ! timeout 600 "$wine" wineboot --init </dev/null >"$work/boot.log" 2>&1; then
    echo "FAIL: wineboot did not finish: $(tail -n 5 "$work/boot.log")"
    exit 1
fi
timeout 120 "$wineserver" -w

drive_c=$WINEPREFIX/drive_c
user_dir=$drive_c/users/$(id -un)
uninstall_key='Software\Microsoft\Windows\CurrentVersion\Uninstall\Tolvane'
shortcut_name='Tolvane 多线 ADSL 负载脚本生成器.lnk'

# wait_idle: waits until every program in the prefix has ended. The
# uninstaller copies itself to the temporary folder and exits at once, so its
# own exit says nothing.
wait_idle() { timeout 120 "$wineserver" -w || fail "wine programs still running after 120 s"; }

# export_key ROOT FILE: the uninstall entry under HKCU or HKLM as UTF-8 text;
# fails when there is none.
export_key() {
    rm -f "$work/key.reg"
    "$wine" reg export "$1\\$uninstall_key" 'Z:'"${work//\//\\}"'\key.reg' /y \
        </dev/null >/dev/null 2>&1 || return 1
    iconv -f UTF-16 -t UTF-8 "$work/key.reg" | tr -d '\r' >"$2"
}
# export_classes ROOT KEY FILE: ROOT's Software\Classes\KEY as UTF-8 text.
export_classes() {
    rm -f "$work/classes.reg"
    "$wine" reg export "$1\\Software\\Classes\\$2" 'Z:'"${work//\//\\}"'\classes.reg' /y \
        </dev/null >/dev/null 2>&1 || return 1
    iconv -f UTF-16 -t UTF-8 "$work/classes.reg" | tr -d '\r' >"$3"
}
# reg_value NAME FILE: one value of an exported key, with .reg escapes undone.
reg_value() {
    sed -n "s/^\"$1\"=//p" "$2" | sed -e 's/^"\(.*\)"$/\1/' -e 's/\\\\/\\/g' -e 's/\\"/"/g'
}
unix_path() { "$wine" winepath -u "$1" 2>/dev/null </dev/null; }

# start_window LNK: opens the shortcut as Explorer would and checks that the
# installed window appears; then ends it by its pid.
start_window() {
    local lnk=$1 dir=$2 id
    "$wine" start /unix "$lnk" </dev/null >/dev/null 2>&1
    id=$(timeout 180 xdotool search --sync --onlyvisible --name '^Tolvane' 2>/dev/null | head -n 1)
    if [ -z "$id" ]; then
        fail "no window appeared after opening the Start-menu shortcut"
        return
    fi
    pass
    window_pid=$(xdotool getwindowpid "$id")
    if [ -z "$window_pid" ]; then
        fail "the window has no pid"
        return
    fi
    # The window belongs to the installed copy, not to the build's.
    tr '\0' '\n' <"/proc/$window_pid/cmdline" | grep -qiF "${dir##*/}\\tolvane.exe" && pass ||
        fail "the window runs $(tr '\0' ' ' <"/proc/$window_pid/cmdline")"
    end_process 200 "$window_pid" && pass || fail "window pid $window_pid did not end"
    window_pid=""
}

# One line per case: label, installer options, the folder it should fill
# (relative to drive C:), the registry root, the Start-menu folder.
user_menu="users/$(id -un)/AppData/Roaming/Microsoft/Windows/Start Menu/Programs"
common_menu="ProgramData/Microsoft/Windows/Start Menu/Programs"
chosen='工具 目录/Tolvane'
cases=(
    "current user|/S|users/$(id -un)/AppData/Local/Programs/Tolvane|HKCU|$user_menu"
    "chosen folder|/S /D=C:\\${chosen//\//\\}|$chosen|HKCU|$user_menu"
    "all users|/S /AllUsers|Program Files/Tolvane|HKLM|$common_menu"
)
# The chosen folder holds a file of the user's, which must survive.
mkdir -p "$drive_c/$chosen"
echo mine >"$drive_c/$chosen/notes.txt"

for case in "${cases[@]}"; do
    IFS='|' read -r label options dir root menu <<<"$case"
    dir=$drive_c/$dir
    lnk=$drive_c/$menu/$shortcut_name
    # Split at blanks, so wine passes the command line unquoted, as typed at a
    # prompt: NSIS takes /D= raw to the end of the line and ignores it quoted.
    read -ra args <<<"$options"

    timeout 300 "$wine" "$setup" "${args[@]}" </dev/null >"$work/out" 2>"$work/err"
    rc=$?
    expect_rc 0 "$label: install"
    wait_idle

    for p in "${programs[@]}"; do
        expect_same "$dir/${p##*/}" "$p" "$label: installed ${p##*/}"
    done
    [ -f "$dir/uninstall.exe" ] && pass || fail "$label: no uninstall.exe in $dir"
    if $with_window; then
        [ -f "$lnk" ] && pass || fail "$label: no Start-menu shortcut $lnk"
    fi
    [ "$root" = HKLM ] && other=HKCU || other=HKLM
    export_key "$other" "$work/other.txt" && fail "$label: uninstall entry also under $other" || pass

    if ! export_key "$root" "$work/key.txt"; then
        fail "$label: no uninstall entry under $root"
        continue
    fi
    location=$(reg_value InstallLocation "$work/key.txt")
    [ "$(realpath -m "$(unix_path "$location")")" = "$(realpath -m "$dir")" ] && pass ||
        fail "$label: InstallLocation '$location' is not $dir"
    for check in "DisplayName=Tolvane 多线 ADSL 负载脚本生成器" "DisplayVersion=1.0.0.0" \
        "UninstallString=\"$location\\uninstall.exe\"" \
        "QuietUninstallString=\"$location\\uninstall.exe\" /S"; do
        value=$(reg_value "${check%%=*}" "$work/key.txt")
        [ "$value" = "${check#*=}" ] && pass ||
            fail "$label: ${check%%=*} is '$value', wanted '${check#*=}'"
    done
    [ -n "$(reg_value Publisher "$work/key.txt")" ] && pass || fail "$label: no Publisher"
    if $with_window; then
        # In "Open with" for .rsc files, and not their default program. Read
        # through reg export: reg query's output mangles a Chinese folder.
        if export_classes "$root" 'Applications\tolvane.exe' "$work/open.txt"; then
            command=$(sed -n '/\\shell\\open\\command\]$/,/^$/ s/^@=//p' "$work/open.txt" |
                sed -e 's/^"\(.*\)"$/\1/' -e 's/\\\\/\\/g' -e 's/\\"/"/g')
            [ "$command" = "\"$location\\tolvane.exe\" \"%1\"" ] && pass ||
                fail "$label: Open with runs '$command'"
        else
            fail "$label: no Open with entry for tolvane.exe"
        fi
        if export_classes "$root" '.rsc' "$work/rsc.txt"; then
            grep -q 'OpenWithList\\tolvane\.exe\]$' "$work/rsc.txt" && pass ||
                fail "$label: tolvane.exe is not in .rsc's Open with list"
            awk '/^\[/ { at = $0 } at ~ /\\\.rsc\]$/ && /^@=/ { found = 1 } END { exit !found }' \
                "$work/rsc.txt" && fail "$label: .rsc was given a default program" || pass
        else
            fail "$label: no .rsc key"
        fi
    fi
    # In KiB, at least what the programs take.
    size=$(( 16#$(reg_value EstimatedSize "$work/key.txt" | sed 's/^dword://') ))
    programs_kib=$(( $(cat "${programs[@]}" | wc -c) / 1024 ))
    [ "$size" -ge "$programs_kib" ] && pass ||
        fail "$label: EstimatedSize $size KiB, the programs alone take $programs_kib KiB"

    if [ "$label" = "current user" ]; then
        timeout 120 "$wine" "$dir/tolvane-script.exe" --mode nth </dev/null >"$work/out" 2>"$work/err"
        rc=$?
        expect_rc 0 "installed tolvane-script.exe"
        expect_same "$work/out" "$fixtures/default_nth.txt" "installed tolvane-script.exe output"
        if $with_window; then
            start_window "$lnk" "$dir"
        fi
        wait_idle
    fi

    # What Add/Remove Programs runs for a silent removal.
    quiet=$(reg_value QuietUninstallString "$work/key.txt")
    uninstaller=${quiet#\"}
    uninstaller=${uninstaller%%\"*}
    timeout 300 "$wine" "$uninstaller" /S </dev/null >"$work/out" 2>"$work/err"
    rc=$?
    expect_rc 0 "$label: uninstall"
    wait_idle

    for f in "${programs[@]##*/}" uninstall.exe; do
        [ ! -e "$dir/$f" ] && pass || fail "$label: $f left in $dir"
    done
    if [ "$label" = "chosen folder" ]; then
        [ "$(cat "$dir/notes.txt" 2>/dev/null)" = mine ] && pass ||
            fail "$label: the uninstaller removed the user's own file"
    else
        [ ! -e "$dir" ] && pass || fail "$label: $dir left behind: $(ls -A "$dir")"
    fi
    [ ! -e "$lnk" ] && pass || fail "$label: Start-menu shortcut left behind"
    export_key "$root" "$work/key.txt" && fail "$label: uninstall entry left under $root" || pass
    timeout 60 "$wine" reg query "$root\Software\Classes\Applications\tolvane.exe" </dev/null >/dev/null 2>&1 &&
        fail "$label: the Open with entry was left" || pass
    # The uninstaller's copy of itself in the temporary folder is gone too.
    left=$(find "$user_dir" -path '*/Temp/*' -type f)
    [ -z "$left" ] && pass || fail "$label: left in the temporary folder: $left"
done

finish
