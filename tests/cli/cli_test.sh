#!/usr/bin/env bash
# Drives tolvane-script as a user would and checks its exit codes and bytes.
# Usage: cli_test.sh PATH/TO/tolvane-script FIXTURES_DIR
set -u
bin=$1
fixtures=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source "$(dirname "${BASH_SOURCE[0]}")/../support/checks.sh"

# run ARGS...: runs the program, leaving its exit code, stdout and stderr in
# $rc, $work/out and $work/err.
run() {
    "$bin" "$@" >"$work/out" 2>"$work/err" </dev/null
    rc=$?
}

crlf_lines() { grep -c $'\r$' "$1"; }

# Reference scripts, byte for byte, on standard output.
for mode in nth pcc; do
    run --mode "$mode"
    expect_rc 0 "--mode $mode"
    expect_same "$work/out" "$fixtures/default_$mode.txt" "--mode $mode stdout"
    expect_empty "$work/err" "--mode $mode stderr"
done
run --mode PCC --adslname ADSL- --adslnum 3 --adslvmip 10.10.10. --adslface WAN- \
    --lanip 192.168.2.0/24 --pppoe-user 480917 --pppoe-password 480917
expect_rc 0 "explicit defaults"
expect_same "$work/out" "$fixtures/default_pcc.txt" "explicit defaults"

run --version
expect_rc 0 "--version"
[ "$(cat "$work/out")" = "1.0.0.0" ] && pass || fail "--version printed: $(cat "$work/out")"
run --help
expect_rc 0 "--help"
grep -q -- "--mode" "$work/out" && pass || fail "--help does not mention --mode"

# Bad usage: exit 2, one line on stderr, nothing on stdout.
usage_cases=(
    ""
    "--mode"
    "--mode foo"
    "--mode nth --bogus"
    "--mode nth stray"
    "--adslname x"
)
for args in "${usage_cases[@]}"; do
    # shellcheck disable=SC2086
    run $args
    expect_rc 2 "usage [$args]"
    expect_empty "$work/out" "usage [$args] stdout"
    [ "$(wc -l <"$work/err")" -eq 1 ] && pass || fail "usage [$args]: stderr is not one line: $(cat "$work/err")"
done

# Hostile values and raw bytes from the command line.
run --mode nth --lanip $'x"\r\n/system reset-configuration\r\n:put "' --adslname $'\xff\xfe中'
expect_rc 0 "hostile values"
[ "$(crlf_lines "$work/out")" -eq 12 ] && [ "$(wc -l <"$work/out")" -eq 12 ] && pass ||
    fail "hostile values: not twelve CR LF lines"
grep -q -F ':global lanip "x\"\r\n/system reset-configuration\r\n:put \""' "$work/out" && pass ||
    fail "hostile lanip not escaped: $(sed -n 5p "$work/out")"
head -n 1 "$work/out" | grep -q -F ':global adslname "\FF\FE中"' && pass ||
    fail "bytes that are not UTF-8 not escaped: $(head -n 1 "$work/out" | od -c | head -3)"

# header_is N VALUE_AS_WRITTEN LABEL: line N is the Nth global set to that
# literal text, ending in CR LF.
prefixes=(":global adslname " ":global adslnum " ":global adslvmip " ":global adslface " ":global lanip ")
header_is() {
    local line
    line=$(sed -n "$1p" "$work/out")
    [ "$line" = "${prefixes[$1 - 1]}\"$2\""$'\r' ] && pass ||
        fail "$3: line $1 is $(printf '%q' "${line:0:200}")"
}
# twelve_lines LABEL: the output is twelve CR LF lines, no other CR or LF, and
# the last seven lines are those of the reference script.
twelve_lines() {
    [ "$(tr -cd '\r' <"$work/out" | wc -c)" -eq 12 ] && [ "$(tr -cd '\n' <"$work/out" | wc -c)" -eq 12 ] &&
        [ "$(crlf_lines "$work/out")" -eq 12 ] && pass || fail "$1: not twelve CR LF lines"
    cmp -s <(tail -n 7 "$work/out") <(tail -n 7 "$fixtures/default_$2.txt") && pass ||
        fail "$1: the script's body changed"
}

# Large values: Linux caps one argument at 128 KiB, so 120 KiB in each of the
# five fields, different per field, ending in characters that are escaped.
fields=(--adslname --adslnum --adslvmip --adslface --lanip)
big_args=()
big_values=()
for i in 0 1 2 3 4; do
    value=$(yes "$i-ADSL.10.10.10.WAN/24_" | tr -d '\n' | head -c 122880)
    big_values+=("$value")
    big_args+=("${fields[$i]}" "$value\"\$?\\"$'\t')
done
run --mode pcc "${big_args[@]}"
expect_rc 0 "120 KiB values"
twelve_lines "120 KiB values" pcc
for i in 0 1 2 3 4; do
    header_is $((i + 1)) "${big_values[$i]}\\\"\\\$\\?\\\\\\t" "120 KiB ${fields[$i]}"
done

# Every control byte argv can carry (all but NUL) is escaped, in every field.
escape_of() {
    case $1 in
    9) printf '\\t' ;;
    10) printf '\\n' ;;
    13) printf '\\r' ;;
    *) printf '\\%02X' "$1" ;;
    esac
}
all_controls=""
all_escaped=""
for code in $(seq 1 31) 127; do
    byte=$(printf "\\$(printf '%03o' "$code")")
    [ "$code" -eq 10 ] && byte=$'\n' # $(...) would drop it
    all_controls+=$byte
    all_escaped+=$(escape_of "$code")
    field=$((code % 5))
    label=$(printf 'control byte 0x%02X in %s' "$code" "${fields[$field]}")
    run --mode nth "${fields[$field]}" "a${byte}b${byte}"
    expect_rc 0 "$label"
    twelve_lines "$label" nth
    header_is $((field + 1)) "a$(escape_of "$code")b$(escape_of "$code")" "$label"
done
run --mode nth --adslface "$all_controls"
expect_rc 0 "all control bytes"
twelve_lines "all control bytes" nth
header_is 4 "$all_escaped" "all control bytes"

# Bytes that are not UTF-8 are written as \XX, so the script is always UTF-8.
invalid_utf8=(
    $'\x80' '\80'                                  # continuation byte alone
    $'\xc0\xaf' '\C0\AF'                           # overlong '/'
    $'\xed\xa0\x80' '\ED\A0\80'                    # UTF-16 surrogate
    $'\xf4\x90\x80\x80' '\F4\90\80\80'             # past U+10FFFF
    $'\xfe\xff' '\FE\FF'                           # never valid
    $'\xe4\xb8' '\E4\B8'                           # '中' cut short
    $'\xe4\xb8\xad\xf0\x9f\x98' '中\F0\9F\98'         # '中', then an emoji cut short at the end
)
for ((n = 0; n < ${#invalid_utf8[@]}; n += 2)); do
    value=${invalid_utf8[n]}
    escaped=${invalid_utf8[n + 1]}
    label="invalid UTF-8 $(printf '%q' "$value")"
    run --mode pcc --adslvmip "$value" --lanip "x${value}y"
    expect_rc 0 "$label"
    twelve_lines "$label" pcc
    header_is 3 "$escaped" "$label"
    header_is 5 "x${escaped}y" "$label"
done

# --output writes the same bytes, replacing an existing file whole.
printf 'old content that is much longer than nothing at all\n' >"$work/script.rsc"
run --mode pcc -o "$work/script.rsc"
expect_rc 0 "--output"
expect_empty "$work/out" "--output stdout"
expect_same "$work/script.rsc" "$fixtures/default_pcc.txt" "--output file"
[ "$(ls -A "$work" | grep -c tmp)" -eq 0 ] && pass || fail "--output left a temporary file: $(ls -A "$work")"

# A failed write: exit 1, a message, and nothing left behind.
run --mode nth -o "$work/missing/dir/script.rsc"
expect_rc 1 "--output into a missing folder"
[ -s "$work/err" ] && pass || fail "--output failure printed no message"
[ ! -e "$work/missing" ] && pass || fail "--output failure created something"
mkdir "$work/adir"
run --mode nth --output "$work/adir"
expect_rc 1 "--output onto a folder"
[ -z "$(ls -A "$work/adir")" ] && [ "$(ls -A "$work" | grep -c tmp)" -eq 0 ] && pass ||
    fail "--output onto a folder left files: $(ls -A "$work" "$work/adir")"
if [ -w /dev/full ]; then
    "$bin" --mode nth >/dev/full 2>"$work/err"
    rc=$?
    expect_rc 1 "standard output full"
fi

finish
