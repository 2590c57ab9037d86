#!/usr/bin/env bash
# Drives tolvane-script as a user would and checks its exit codes and bytes.
# Usage: cli_test.sh PATH/TO/tolvane-script FIXTURES_DIR EXPORTS_DIR CLI_FIXTURES_DIR
set -u
bin=$(realpath "$1")
fixtures=$2
exports=$3      # real /export files
cli_fixtures=$4 # hand-made ones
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

# Option parsing, one case per line: the exit code, then the text the one line
# on stderr must hold (for 0: the first line of stdout), then the arguments,
# separated by $S. A mistake exits 2 and prints nothing on stdout.
S=$'\x1f'
parse_cases=(
    "2|--mode is required: nth or pcc|"
    "2|--mode is required: nth or pcc|--adslname${S}x"
    "2|--mode needs a value: nth or pcc|--mode"
    "2|--mode: \"foo\" is not nth or pcc|--mode${S}foo"
    "2|--mode: \"n\\x1B[2Jth\\nx\" is not|--mode${S}n"$'\e'"[2Jth"$'\n'"x"
    "2|--mode: \"\\u202Eabc\\u2028x\\xFF\\u0085\" is not|--mode${S}"$'\xe2\x80\xae'"abc"$'\xe2\x80\xa8'"x"$'\xff\xc2\x85'
    "2|unknown option --mod|--mod${S}pcc"
    "2|unknown option --mod|--mod=pcc"
    "2|unknown option --bogus|--mode${S}nth${S}--bogus"
    "2|unknown option -x|--mode${S}nth${S}-x"
    "2|unexpected argument \"stray\"|--mode${S}nth${S}stray"
    "2|unexpected argument \"--adslname\"|--mode${S}nth${S}--${S}--adslname"
    "2|--adslname needs a value, not the option --adslface=x|--mode${S}nth${S}--adslname${S}--adslface=x"
    "2|--pppoe-password needs a value, not the option --help|--mode${S}nth${S}--pppoe-password${S}--help"
    "2|--lanip needs a value, not the option --mode|--lanip${S}--mode${S}nth"
    "2|-o needs a value, not the option -x; write --output=VALUE|--mode${S}nth${S}-o${S}-x"
    "2|--adslname needs a value|--mode${S}nth${S}--adslname"
    "2|--adslname is given twice, \"a\" and \"b\"; give it once|--mode${S}nth${S}--adslname${S}a${S}--adslname${S}b"
    "2|--output needs a file name; - is standard output|--mode${S}nth${S}-o${S}"
    "2|--output needs a file name; - is standard output|--mode${S}nth${S}--output="
    "2|line count (adslnum): \"0\" is not a whole number from 1 to 64|--mode${S}nth${S}--adslnum${S}0"
    "2|line count (adslnum): \"-5\" is not a whole number from 1 to 64|--mode${S}nth${S}--adslnum=-5"
    "2|line count (adslnum): \"65\" is not a whole number from 1 to 64|--mode${S}nth${S}--adslnum${S}65"
    "2|line count (adslnum): \"100000\" is not a whole number from 1 to 64|--mode${S}pcc${S}--adslnum${S}100000"
    "2|line count (adslnum): \"3x\" is not a whole number from 1 to 64|--mode${S}pcc${S}--adslnum${S}3x"
    "2|line count (adslnum): \" 3\" is not a whole number from 1 to 64|--mode${S}pcc${S}--adslnum${S} 3"
    "2|line count (adslnum): \"\" is not a whole number from 1 to 64|--mode${S}pcc${S}--adslnum="
    "2|line count (adslnum): \"3\\r\\n/system reset-configuration\" is not a whole number from 1 to 64|--mode${S}pcc${S}--adslnum${S}3"$'\r\n'"/system reset-configuration"
    "0|:global adslname \"-x\"|--mode${S}nth${S}--adslname=-x"
    "0|:global adslname \"\"|--mode${S}nth${S}--adslname="
    "0|:global adslname \"\"|--mode${S}nth${S}--adslname${S}"
    "0|:global adslname \"\"|--adslname=${S}--mode${S}nth"
    "0|:global lanip \"-\"|--mode${S}nth${S}--lanip${S}-"
    "0|:global adslname \"ADSL-\"|--mode${S}nth${S}-o${S}-"
    "0|:global adslname \"ADSL-\"|--mode${S}nth${S}-o-"
    "0|:global adslnum \"64\"|--mode${S}nth${S}--adslnum${S}64"
    "0|:global adslnum \"1\"|--mode${S}nth${S}--adslnum=1"
)
for case in "${parse_cases[@]}"; do
    want_rc=${case%%|*}
    rest=${case#*|}
    want=${rest%%|*}
    rest=${rest#*|}
    args=()
    if [ -n "$rest" ]; then
        while [[ $rest == *"$S"* ]]; do
            args+=("${rest%%"$S"*}")
            rest=${rest#*"$S"}
        done
        args+=("$rest")
    fi
    label="parse [$(printf '%q ' "${args[@]}")]"
    run "${args[@]}"
    expect_rc "$want_rc" "$label"
    if [ "$want_rc" -eq 0 ]; then
        expect_empty "$work/err" "$label stderr"
        grep -q -x -F "$want"$'\r' "$work/out" && pass || fail "$label: no line [$want] in stdout"
    else
        expect_empty "$work/out" "$label stdout"
        [ "$(wc -l <"$work/err")" -eq 1 ] && pass || fail "$label: stderr is not one line: $(cat "$work/err")"
        grep -q -F -- "$want" "$work/err" && pass || fail "$label: stderr [$(cat "$work/err")] lacks [$want]"
    fi
done
# -o - and --adslname= are the same as no -o and an empty value.
run --mode pcc -o -
expect_same "$work/out" "$fixtures/default_pcc.txt" "-o - writes standard output"
run --mode nth --adslname=
cp "$work/out" "$work/empty-attached"
run --mode nth --adslname ""
expect_same "$work/out" "$work/empty-attached" "--adslname= and --adslname ''"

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
# The fields that take any bytes, and their lines (--adslnum is a count).
fields=(--adslname --adslvmip --adslface --lanip)
lines=(1 3 4 5)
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
# four text fields, different per field, ending in characters that are escaped.
big_args=()
big_values=()
for i in 0 1 2 3; do
    value=$(yes "$i-ADSL.10.10.10.WAN/24_" | tr -d '\n' | head -c 122880)
    big_values+=("$value")
    big_args+=("${fields[$i]}" "$value\"\$?\\"$'\t')
done
run --mode pcc "${big_args[@]}"
expect_rc 0 "120 KiB values"
twelve_lines "120 KiB values" pcc
for i in 0 1 2 3; do
    header_is "${lines[$i]}" "${big_values[$i]}\\\"\\\$\\?\\\\\\t" "120 KiB ${fields[$i]}"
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
    field=$((code % 4))
    label=$(printf 'control byte 0x%02X in %s' "$code" "${fields[$field]}")
    run --mode nth "${fields[$field]}" "a${byte}b${byte}"
    expect_rc 0 "$label"
    twelve_lines "$label" nth
    header_is "${lines[$field]}" "a$(escape_of "$code")b$(escape_of "$code")" "$label"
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

# RouterOS 6 and 7. A login file with a CR LF line, blanks and characters the
# router would read as code; a file open to others; one with a single field.
printf 'alice\tpa ss"1\r\n\nbob   $x[y]\n' >"$work/logins"
chmod 600 "$work/logins"
cp "$work/logins" "$work/open-logins"
chmod 644 "$work/open-logins"
printf 'alice\n' >"$work/short-logins"
chmod 600 "$work/short-logins"
L=$work/logins
ros_usage_cases=(
    "--weights needs --ros 6 or 7|--mode${S}nth${S}--weights${S}1,1,1"
    "--weights needs --ros 6 or 7|--ros${S}3${S}--mode${S}nth${S}--weights=1,1,1"
    "--logins needs --ros 6 or 7|--mode${S}nth${S}--logins${S}$L"
    "--undo needs --ros 6 or 7|--ros${S}3${S}--undo"
    "--ros: \"5\" is not 3, 6 or 7|--ros${S}5${S}--mode${S}nth"
    "--ros needs a value, not the option --mode|--ros${S}--mode${S}nth"
    "--mode is required: nth or pcc|--ros${S}7${S}--weights${S}1,1,1"
    "--pppoe-user and --pppoe-password are for --ros 3|--ros${S}7${S}--mode${S}nth${S}--pppoe-password${S}x"
    "--weights: \"x\" is not a weight from 1 to 16|--ros${S}6${S}--mode${S}nth${S}--weights${S}1,x,1"
    "--weights: \"\" is not a weight from 1 to 16|--ros${S}6${S}--mode${S}nth${S}--weights${S}1,,1"
    "--weights: \"99999999999\" is not a weight|--ros${S}6${S}--mode${S}nth${S}--weights${S}99999999999"
    "weights: 17 is not a weight from 1 to 16|--ros${S}6${S}--mode${S}pcc${S}--weights${S}1,17,1"
    "weights: every line has weight 0|--ros${S}7${S}--mode${S}pcc${S}--weights${S}0,0,0"
    "weights: 2 given for 3 lines|--ros${S}6${S}--mode${S}nth${S}--weights${S}2,1"
    "logins: 2 given for 3 lines|--ros${S}7${S}--mode${S}pcc${S}--logins${S}$L"
    "logins: 2 given for 1 line|--ros${S}7${S}--undo${S}--adslnum${S}1${S}--logins${S}$L"
    "--logins: $work/open-logins has mode 0644|--ros${S}7${S}--mode${S}pcc${S}--adslnum${S}2${S}--logins${S}$work/open-logins"
    "--logins: cannot open $work/none: No such file|--ros${S}7${S}--mode${S}pcc${S}--logins${S}$work/none"
    "--logins: line 1 of $work/short-logins is not a user and a password|--ros${S}6${S}--mode${S}nth${S}--adslnum${S}1${S}--logins${S}$work/short-logins"
    "--logins needs a file name|--ros${S}6${S}--mode${S}nth${S}--logins="
    "line count (adslnum): \"0\" is not a whole number|--ros${S}7${S}--mode${S}nth${S}--adslnum${S}0"
    "line count (adslnum): \"65\" is not a whole number|--ros${S}6${S}--undo${S}--adslnum${S}65"
    "LAN (lanip): \"10.0.0.1/24\" has host bits set|--ros${S}7${S}--mode${S}nth${S}--lanip${S}10.0.0.1/24"
    "LAN (lanip)|--ros${S}6${S}--mode${S}pcc${S}--lanip${S}192.168.2.0"
    "PPPoE interface prefix (adslname): empty|--ros${S}7${S}--mode${S}nth${S}--adslname="
    "uplinks: line 2: \"lte:lte1\" is no kind of uplink|--ros${S}7${S}--mode${S}pcc${S}--adslnum${S}2${S}--uplinks${S}pppoe:ether2,lte:lte1"
    "uplinks: line 2: \"198.51.100.0/24\" is not a gateway's host address|--ros${S}6${S}--mode${S}nth${S}--adslnum${S}2${S}--uplinks${S}pppoe:ether2,static:ether5@198.51.100.0/24"
    "uplinks: line 2's interface \"ADSL-1\" is line 1's PPPoE client too|--ros${S}7${S}--mode${S}nth${S}--adslnum${S}2${S}--uplinks${S}pppoe:ether2,existing:ADSL-1"
    "WAN interface prefix (adslface): \"a\\r\\nb\" holds a control character|--ros${S}6${S}--mode${S}nth${S}--adslface${S}a"$'\r\n'"b"
)
for case in "${ros_usage_cases[@]}"; do
    want=${case%%|*}
    rest=${case#*|}
    args=()
    while [[ $rest == *"$S"* ]]; do
        args+=("${rest%%"$S"*}")
        rest=${rest#*"$S"}
    done
    args+=("$rest")
    label="ros [$(printf '%q ' "${args[@]}")]"
    run "${args[@]}"
    expect_rc 2 "$label"
    expect_empty "$work/out" "$label stdout"
    [ "$(wc -l <"$work/err")" -eq 1 ] && pass || fail "$label: stderr is not one line: $(cat "$work/err")"
    grep -q -F -- "$want" "$work/err" && pass || fail "$label: stderr [$(cat "$work/err")] lacks [$want]"
done

# --logins - reads what standard input is: a file others may read is refused
# as it is by path, a pipe is not a file and passes.
"$bin" --ros 7 --mode pcc --adslnum 2 --logins - <"$work/open-logins" >"$work/out" 2>"$work/err"
rc=$?
expect_rc 2 "--logins - from a 0644 file"
expect_empty "$work/out" "--logins - from a 0644 file stdout"
[ "$(cat "$work/err")" = "tolvane-script: --logins: standard input has mode 0644: others may read or change the passwords in it; chmod 600 it (see --help)" ] &&
    pass || fail "--logins - from a 0644 file: stderr [$(cat "$work/err")]"
cat "$work/open-logins" | "$bin" --ros 7 --mode pcc --adslnum 2 --logins - >"$work/out" 2>"$work/err"
rc=$?
expect_rc 0 "--logins - from a pipe"
grep -q -F 'user=alice ' "$work/out" && pass || fail "--logins - from a pipe: no login in the script"
# An empty file, or one of blank lines, is no logins rather than the placeholder.
: >"$work/empty-logins"
chmod 600 "$work/empty-logins"
"$bin" --ros 6 --mode nth --logins - <"$work/empty-logins" >"$work/out" 2>"$work/err"
rc=$?
expect_rc 2 "--logins - from an empty file"
expect_empty "$work/out" "--logins - from an empty file stdout"
grep -q -x -F "tolvane-script: --logins: standard input holds 0 logins for 3 lines (see --help)" "$work/err" &&
    pass || fail "--logins - from an empty file: stderr [$(cat "$work/err")]"
# -o=x names no file, neither "=x" nor "x".
(cd "$work" && "$bin" --mode nth -o=x.rsc >"$work/out" 2>"$work/err")
rc=$?
expect_rc 2 "-o=x.rsc"
[ ! -e "$work/x.rsc" ] && [ ! -e "$work/=x.rsc" ] && pass || fail "-o=x.rsc wrote a file"

# only_crlf_lines LABEL: stdout is lines that all end in CR LF, with no other CR.
only_crlf_lines() {
    [ -s "$work/out" ] && [ "$(tr -cd '\r' <"$work/out" | wc -c)" -eq "$(wc -l <"$work/out")" ] &&
        [ "$(crlf_lines "$work/out")" -eq "$(wc -l <"$work/out")" ] && [ "$(tail -c 2 "$work/out")" = $'\r' ] &&
        pass || fail "$1: not CR LF lines"
}

# The generator's own 7.x sample, through the command line.
run --ros 7 --mode pcc --adslnum 2 --weights 2,1
expect_rc 0 "--ros 7 pcc 2,1"
expect_same "$work/out" "$fixtures/v7_pcc_2_lines_weights_2_1.txt" "--ros 7 pcc 2,1"
run --ros 3 --mode pcc
expect_same "$work/out" "$fixtures/default_pcc.txt" "--ros 3"
# The 6.x sample, its logins from a file (blanks, a tab, a CR LF line).
printf 'first@isp s3cret\r\nsecond@isp\tpa ss"$\n\nthird    x\n' >"$work/sample-logins"
chmod 600 "$work/sample-logins"
run --ros 6 --mode nth --adslnum 3 --adslname pppoe-out --adslface ether \
    --lanip "192.168.88.0/24, 10.1.0.0/16" --weights 3,1,2 --logins "$work/sample-logins"
expect_rc 0 "--ros 6 sample"
expect_same "$work/out" "$fixtures/v6_nth_3_lines_logins_weights_3_1_2.txt" "--ros 6 sample"

for ros in 6 7; do
    for mode in nth pcc; do
        label="--ros $ros --mode $mode"
        run --ros "$ros" --mode "$mode" --adslnum 2 --weights 3,1
        expect_rc 0 "$label"
        # The placeholder logins: a warning a line, and a header line.
        [ "$(grep -c '^tolvane-script: warning: line [12]: the PPPoE login is still the placeholder 480917; ' "$work/err")" -eq 2 ] &&
            [ "$(wc -l <"$work/err")" -eq 2 ] && pass || fail "$label stderr: $(cat "$work/err")"
        grep -q $'^# lines that still need a PPPoE password: line 1, line 2\r$' "$work/out" && pass ||
            fail "$label: no header line for the placeholder logins"
        only_crlf_lines "$label"
        cp "$work/out" "$work/placeholder"
        # Logins change the two PPPoE client lines, drop that header line and
        # nothing else, and stay inside their quotes.
        run --ros "$ros" --mode "$mode" --adslnum 2 --weights 3,1 --logins "$L"
        expect_rc 0 "$label --logins"
        expect_empty "$work/err" "$label --logins stderr"
        only_crlf_lines "$label --logins"
        [ "$(wc -l <"$work/out")" -eq "$(($(wc -l <"$work/placeholder") - 1))" ] && pass ||
            fail "$label --logins: the line count changed"
        changed=$(diff "$work/placeholder" "$work/out" | grep -c '^>')
        [ "$changed" -eq 2 ] && pass || fail "$label --logins: $changed lines changed, wanted 2"
        grep -q -F 'user=alice password="pa ss\"1" ' "$work/out" && pass ||
            fail "$label --logins: line 1's login is not quoted as written"
        grep -q -F 'user=bob password="\$x[y]" ' "$work/out" && pass ||
            fail "$label --logins: line 2's login is not quoted as written"
        [ "$(grep -c '^/interface pppoe-client add name=.* user=' "$work/out")" -eq 2 ] && pass ||
            fail "$label --logins: not two PPPoE clients"
        cp "$work/out" "$work/from-file"
        "$bin" --ros "$ros" --mode "$mode" --adslnum 2 --weights 3,1 --logins - <"$L" >"$work/out" 2>"$work/err"
        expect_same "$work/out" "$work/from-file" "$label --logins -"
    done
    # The undo script does not depend on the mode or the line count.
    run --ros "$ros" --undo
    expect_rc 0 "--ros $ros --undo"
    only_crlf_lines "--ros $ros --undo"
    grep -q -F 'remove [find comment~"^tolvane: "]' "$work/out" && pass ||
        fail "--ros $ros --undo: removes nothing by the tag"
    cp "$work/out" "$work/undo-$ros"
    run --ros "$ros" --undo --mode pcc --adslnum 5 --weights 1,2,3,4,5
    expect_same "$work/out" "$work/undo-$ros" "--ros $ros --undo with other values"
done
cmp -s "$work/undo-6" "$work/undo-7" && fail "the 6.x and 7.x undo scripts are the same" || pass
run --help
grep -q -F -- "--ros 3|6|7" "$work/out" && pass || fail "--help does not show the versions"

# The help's examples, run as given in a folder holding the files they name,
# exit with the codes the help gives.
cp "$work/out" "$work/help"
code_for() { sed -n '/^Exit codes:/,$p' "$work/help" | grep -F -m1 -- "$1" | awk '{print $1}'; }
done_code=$(code_for " done")
clash_code=$(code_for "export shows an error")
usage_code=$(code_for "a mistake in the options")
[ -n "$done_code" ] && [ -n "$clash_code" ] && [ -n "$usage_code" ] && pass ||
    fail "--help: no exit code for success, a clash or a mistake: $(sed -n '/^Exit codes:/,$p' "$work/help")"
mapfile -t examples < <(sed -n '/^Examples:/,/^Exit codes:/p' "$work/help" | grep '^  tolvane-script ')
[ "${#examples[@]}" -eq 3 ] && [[ ${examples[0]} == *"--ros 7 "*"--mode "* ]] &&
    [[ ${examples[1]} == *--check* ]] && [[ ${examples[2]} == *--undo* ]] && pass ||
    fail "--help: not three examples (a 7.x script, --check, --undo): $(printf '[%s] ' "${examples[@]}")"
mkdir "$work/examples"
printf 'first@isp pw1\nsecond@isp pw2\n' >"$work/examples/logins.txt"
chmod 600 "$work/examples/logins.txt"
# run_example N [EXTRA...]: runs example N in the examples folder.
run_example() {
    local words
    read -r -a words <<<"${examples[$1]}"
    (cd "$work/examples" && "$bin" "${words[@]:1}" "${@:2}" >"$work/out" 2>"$work/err" </dev/null)
    rc=$?
}
cp "$exports/v7_defconf_rb2011.rsc" "$work/examples/router.rsc"
for n in 0 1 2; do
    run_example "$n"
    expect_rc "$done_code" "example ${examples[$n]}"
done
grep -q -F '/interface pppoe-client add name=ADSL-1 ' "$work/examples/balance.rsc" &&
    grep -q -F 'user="second@isp"' "$work/examples/balance.rsc" && pass ||
    fail "the first example wrote no script with the logins: $(head -c 300 "$work/examples/balance.rsc")"
grep -q -F 'remove [find comment~"^tolvane: "]' "$work/examples/undo.rsc" && pass ||
    fail "the undo example wrote no undo script"
cp "$exports/v7_l009_wifi_bridge.rsc" "$work/examples/router.rsc"
run_example 1
expect_rc "$clash_code" "the --check example on an export with an error"
grep -q '^error\[' "$work/out" && pass || fail "the --check example printed no error: $(cat "$work/out")"
run_example 0 --mode nth
expect_rc "$usage_code" "the first example with --mode twice"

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
    for args in "--mode nth" --help --version; do
        # shellcheck disable=SC2086 # the words are the options
        "$bin" $args >/dev/full 2>"$work/err"
        rc=$?
        expect_rc 1 "standard output full: $args"
        grep -q 'cannot write to standard output' "$work/err" && pass ||
            fail "standard output full: $args: $(cat "$work/err")"
    done
fi

# A line of every kind, the last a backup: the first three share 2:1:1, the
# admin's pppoe-out1 is routed through and loses only its own default route
# (recorded for the undo), never added, disabled or removed.
run --ros 7 --mode pcc --adslnum 4 --uplinks pppoe:ether2,existing:pppoe-out1,dhcp:ether1,static:ether5@198.51.100.1 \
    --weights 2,1,1,0
expect_rc 0 "--uplinks every kind"
only_crlf_lines "--uplinks every kind"
head -n 2 "$work/out" | tr -d '\r' | diff - <(printf '%s\n' \
    '# tolvane for RouterOS 7.x: lines 4 (pppoe:ether2, existing:pppoe-out1, dhcp:ether1, static:ether5@198.51.100.1), new LAN connections balanced by PCC, weights 2,1,1,0' \
    '# backup lines (weight 0): line 4; they take new connections only while every line with a weight is down') >/dev/null &&
    pass || fail "--uplinks every kind: header: $(head -n 2 "$work/out")"
[ "$(grep -c 'per-connection-classifier=both-addresses:4/' "$work/out")" = 4 ] && pass ||
    fail "--uplinks every kind: not four shares"
grep -q 'pppoe-client add name=pppoe-out1\|pppoe-client disable\|pppoe-client remove' "$work/out" &&
    fail "--uplinks every kind: pppoe-out1 is changed" || pass
[ "$(grep -c '^/interface pppoe-client set ' "$work/out")" = 1 ] &&
    grep -q '^/interface pppoe-client set \[find name=pppoe-out1\] add-default-route=no use-peer-dns=no' "$work/out" &&
    pass || fail "--uplinks every kind: pppoe-out1 keeps a default route of its own"
grep -q $'^:if (\[:len \[/interface find name=pppoe-out1\]\] = 0) do={:error "tolvane: line 2: there is no interface pppoe-out1 to balance; nothing was changed"}\r$' "$work/out" &&
    pass || fail "--uplinks every kind: no check that pppoe-out1 exists"

# The router's export: the default configuration gives its LAN, keeps the DHCP
# client's ether1 as an uplink and reports FastTrack and the DHCP client's
# default route on stderr, with the placeholder logins.
# The export on standard input, redirected from the file -o names: refused,
# and the export left as it was.
cp "$exports/v7_defconf_rb2011.rsc" "$work/router.rsc"
"$bin" --router-export - --mode pcc --adslnum 2 -o "$work/router.rsc" <"$work/router.rsc" \
    >"$work/out" 2>"$work/err"
rc=$?
expect_rc 2 "-o onto the export on standard input"
grep -q 'is the file --router-export reads from standard input' "$work/err" && pass ||
    fail "-o onto the export on standard input: $(cat "$work/err")"
expect_same "$work/router.rsc" "$exports/v7_defconf_rb2011.rsc" "-o onto the export on standard input"

run --router-export "$exports/v7_defconf_rb2011.rsc" --mode pcc --adslnum 2 \
    --wan-interfaces sfp1,sfp2
expect_rc 0 "--router-export defconf"
only_crlf_lines "--router-export defconf"
head -n 1 "$work/out" | grep -q '^# tolvane for RouterOS 7\.x: PPPoE lines 2,' && pass ||
    fail "--router-export defconf: not a 7.x script: $(head -n 1 "$work/out")"
grep -q $'^/ip firewall address-list add list=tolvane-lan address=192\.168\.88\.0/24 comment="tolvane: lan"\r$' "$work/out" &&
    pass || fail "--router-export defconf: the LAN is not 192.168.88.0/24"
grep -q $'^# from the router\'s export: LAN "192\.168\.88\.0/24": ' "$work/out" && pass ||
    fail "--router-export defconf: the header does not say the LAN came from the export"
grep -q $'^# uplinks kept outside the balancing (--keep-uplinks): ether1; ' "$work/out" && pass ||
    fail "--router-export defconf: ether1 is not kept: $(head -n 5 "$work/out")"
for finding in '^note\[fasttrack\]: ' '^warning\[default-route\]: the DHCP client on "ether1" ' \
    '^tolvane-script: from the export: version 7\.x: the export is from RouterOS "7\.6"$' \
    '^tolvane-script: warning: line 2: the PPPoE login is still the placeholder 480917'; do
    grep -q "$finding" "$work/err" && pass || fail "--router-export defconf: no $finding in: $(cat "$work/err")"
done
grep -q '^error\[' "$work/err" && fail "--router-export defconf: an error: $(cat "$work/err")" || pass
# A line on a bridge port is an error: no script.
run --router-export "$exports/v7_defconf_rb2011.rsc" --mode pcc --adslnum 2 \
    --wan-interfaces ether1,ether2
expect_rc 1 "--router-export defconf on a bridge port"
expect_empty "$work/out" "--router-export defconf on a bridge port"
grep -q "^error\[bridge-port\]: line 2's WAN interface \"ether2\" " "$work/err" && pass ||
    fail "--router-export defconf on a bridge port: $(cat "$work/err")"
run --router-export "$exports/v7_defconf_rb2011.rsc" --check --adslnum 2 \
    --wan-interfaces ether1,ether2
expect_rc 1 "--check defconf on a bridge port"

# Where the script already ran: --check prints the findings alone, exit 1;
# without --check no script is written, to stdout or to -o's file.
run --router-export "$cli_fixtures/v7_defconf_applied.rsc" --check
expect_rc 1 "--check applied"
grep -q '^error\[already-applied\]: the router already has 25 items tagged' "$work/out" && pass ||
    fail "--check applied: no already-applied in: $(cat "$work/out")"
grep -v -q -E '^(error|warning|note)\[[a-z-]+\]: ' "$work/out" &&
    fail "--check applied: stdout holds more than findings: $(cat "$work/out")" || pass
run --router-export "$cli_fixtures/v7_defconf_applied.rsc" --mode nth -o "$work/applied.rsc"
expect_rc 1 "--router-export applied"
[ ! -e "$work/applied.rsc" ] && pass || fail "--router-export applied wrote a script"
tail -n 1 "$work/err" | grep -q '^tolvane-script: no script written' && pass ||
    fail "--router-export applied: $(tail -n 1 "$work/err")"
run --router-export "$exports/v7_defconf_rb2011.rsc" --check --adslnum 1
expect_rc 0 "--check defconf"

# --summary: JSON that parses, for every export; none of the passwords the
# 6.x exports hold in clear.
for export in "$exports"/*.rsc "$cli_fixtures"/*.rsc; do
    run --summary --router-export "$export"
    expect_rc 0 "--summary $(basename "$export")"
    expect_empty "$work/err" "--summary $(basename "$export") stderr"
    if command -v python3 >/dev/null; then
        check "--summary $(basename "$export") is JSON" python3 -m json.tool "$work/out"
    fi
    grep -q -E 'CsYFxzze|89242729134St|89144331872' "$work/out" &&
        fail "--summary $(basename "$export") shows a password" || pass
done
command -v python3 >/dev/null || echo "note: no python3, the summaries were not parsed as JSON"

# An export that cannot be used: exit 2, one line.
run --router-export "$work/missing.rsc" --summary
expect_rc 2 "--router-export missing"
[ "$(wc -l <"$work/err")" -eq 1 ] && grep -q "^tolvane-script: --router-export: .*missing.rsc: the file cannot be opened" "$work/err" &&
    pass || fail "--router-export missing: $(cat "$work/err")"
expect_empty "$work/out" "--router-export missing stdout"

# The same export with a lone CR ending each line, and read from standard
# input: the same findings.
run --router-export "$cli_fixtures/v7_defconf_applied.rsc" --check
cp "$work/out" "$work/applied-findings"
tr '\n' '\r' <"$cli_fixtures/v7_defconf_applied.rsc" >"$work/applied-cr.rsc"
run --router-export "$work/applied-cr.rsc" --check
expect_rc 1 "--check applied, CR line ends"
cmp -s "$work/out" "$work/applied-findings" && pass ||
    fail "--check applied, CR line ends: other findings: $(diff "$work/applied-findings" "$work/out")"
"$bin" --router-export - --check <"$work/applied-cr.rsc" >"$work/out" 2>"$work/err"
rc=$?
expect_rc 1 "--router-export - (standard input)"
cmp -s "$work/out" "$work/applied-findings" && pass ||
    fail "--router-export -: other findings: $(cat "$work/err")"

# -o naming the export, through a link too: refused, the export untouched.
cp "$exports/v7_defconf_rb2011.rsc" "$work/router.rsc"
ln -sf "$work/router.rsc" "$work/router-link.rsc"
for target in "$work/router.rsc" "$work/router-link.rsc"; do
    run --router-export "$work/router.rsc" --mode pcc --adslnum 2 -o "$target"
    expect_rc 2 "-o $(basename "$target") that is the export"
    grep -q "is the file --router-export reads" "$work/err" && pass || fail "-o the export: $(cat "$work/err")"
    cmp -s "$work/router.rsc" "$exports/v7_defconf_rb2011.rsc" && pass || fail "-o the export changed it"
done

finish
