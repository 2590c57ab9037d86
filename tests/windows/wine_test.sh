#!/usr/bin/env bash
# Runs the Windows tolvane-script.exe under wine and checks that it prints the
# same bytes as the build for this machine.
# Usage: wine_test.sh TOLVANE_SCRIPT_EXE FIXTURES_DIR REFERENCE_TOLVANE_SCRIPT WINE64 WINEPREFIX
set -u
exe=$1
fixtures=$2
reference=$3
wine=$4
export WINEPREFIX=$5

if [ ! -x "$reference" ]; then
    echo "FAIL: no reference build at '$reference' (build the dev preset first)"
    exit 1
fi

# No windows, no prompts, no desktop menu entries; argv is read as UTF-8.
unset DISPLAY WAYLAND_DISPLAY
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
export LC_ALL=C.UTF-8

work=$(mktemp -d)
trap '"$wineserver" -k 2>/dev/null; rm -rf "$work"' EXIT

source "$(dirname "${BASH_SOURCE[0]}")/wine_prefix.sh"
prepare_prefix "$work" || exit 1

source "$(dirname "${BASH_SOURCE[0]}")/../support/checks.sh"

# run ARGS...: runs the .exe, leaving exit code, stdout and stderr in $rc,
# $work/out and $work/err. Bounded so a wine hang cannot stall the suite.
run() {
    timeout 120 "$wine" "$exe" "$@" >"$work/out" 2>"$work/err" </dev/null
    rc=$?
}


for mode in nth pcc; do
    run --mode "$mode"
    expect_rc 0 "--mode $mode"
    expect_same "$work/out" "$fixtures/default_$mode.txt" "--mode $mode stdout"
    # Text-mode stdout would have doubled every CR.
    grep -q $'\r\r' "$work/out" && fail "--mode $mode: CR CR LF in output" || pass
    expect_empty "$work/err" "--mode $mode stderr"
done

# Text on Windows ends in CR LF, as the C runtime writes it.
run --version
expect_rc 0 "--version"
printf '1.0.0.0\r\n' >"$work/version"
expect_same "$work/out" "$work/version" "--version"

# --output: a new file under a non-ASCII name, then replacing it whole.
mkdir "$work/files"
target="$work/files/脚本 1.rsc"
run --mode nth -o "$target"
expect_rc 0 "-o new file"
expect_empty "$work/out" "-o new file stdout"
expect_same "$target" "$fixtures/default_nth.txt" "-o new file"
run --mode pcc --output "$target"
expect_rc 0 "-o existing file"
expect_same "$target" "$fixtures/default_pcc.txt" "-o existing file"
[ "$(ls -A "$work/files")" = "脚本 1.rsc" ] && pass ||
    fail "-o left a temporary file: $(ls -A "$work/files")"
run --mode nth -o "$work/missing/x.rsc"
expect_rc 1 "-o into a missing folder"
[ -s "$work/err" ] && pass || fail "-o into a missing folder printed no message"

# Values that stress the Windows command line (quotes, backslashes before
# quotes, empty arguments, UTF-16 surrogate pairs) must reach the script as
# the same UTF-8 the Linux build prints. One case per line, arguments
# separated by $S.
S=$'\x1f'
printf '用户\tpa ss"1\r\nbob   $x[y]\n' >"$work/登录"
chmod 600 "$work/登录"
cases=(
    "--adslname${S}中文"
    "--adslname${S}中文-${S}--adslface${S}外网-${S}--lanip${S}内网"
    "--adslname${S}a\"b"
    "--lanip${S}\""
    "--lanip${S}\"\""
    "--adslface${S}x\\"
    "--adslface${S}x\\\\"
    "--adslvmip${S}\\\""
    "--adslvmip${S}\\\\\"x"
    "--adslnum${S}"
    "--adslnum${S}  3 "
    "--adslname${S}😀𝄞 é"
    "--lanip${S}x\""$'\r\n'"/system reset-configuration"$'\r\n'":put \""
    "--adslname${S}\$adslnum \$[/system reset-configuration] ?"
    "--adslname${S}"$'\x01\x1b[2J\x7f'" end"
    "--pppoe-user${S}me@isp${S}--pppoe-password${S}p \"w\"\\"
    "--mode${S}foo"
    "--bogus"
    "--mod${S}nth"
    "--adslname${S}--adslface=x"
    "--pppoe-password${S}--help"
    "--adslname="
    "--adslnum${S}0"
    "-o${S}"
    "-o${S}-"
    "--ros${S}6"
    "--ros${S}7${S}--adslnum${S}3${S}--weights${S}2,1,1"
    "--ros${S}7${S}--adslnum${S}2${S}--logins${S}$work/登录"
    "--ros${S}6${S}--undo"
    "--ros${S}3${S}--weights${S}1,1,1"
    "--ros${S}7${S}--lanip${S}10.0.0.1/8"
)
for case in "${cases[@]}"; do
    args=()
    rest=$case
    while [[ $rest == *"$S"* ]]; do
        args+=("${rest%%"$S"*}")
        rest=${rest#*"$S"}
    done
    args+=("$rest")
    run --mode pcc "${args[@]}"
    "$reference" --mode pcc "${args[@]}" >"$work/ref-out" 2>"$work/ref-err" </dev/null
    ref_rc=$?
    label=$(printf '%q ' "${args[@]}")
    expect_rc "$ref_rc" "$label"
    expect_same "$work/out" "$work/ref-out" "$label stdout"
done

finish
