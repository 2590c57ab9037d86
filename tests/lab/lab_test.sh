#!/usr/bin/env bash
# One lab test: writes a script with tolvane-script, then runs the lab on it.
#   lab_test.sh TOOL RUN-LAB [generator options...] -- [run-lab options...]
# Exits 77 (skipped) when the generator lacks an option the case needs, or when
# run-lab cannot run here outside CI. Under CI a missing option fails: there it
# is a typo in the case list, not a feature still to come.
set -euo pipefail
tool=$1 runlab=$2
shift 2
gen=()
# Read whole: grep -q stops reading early, and under pipefail the writer's SIGPIPE
# would read as a missing option.
help=$("$tool" --help)
while [ $# -gt 0 ] && [ "$1" != "--" ]; do gen+=("$1"); shift; done
[ $# -gt 0 ] && shift
for opt in "${gen[@]}"; do
    case $opt in
    --*)
        if ! grep -q -- "$opt\b" <<<"$help"; then
            case ${CI:-} in
            "" | 0 | false)
                echo "skip: tolvane-script has no $opt yet"
                exit 77
                ;;
            esac
            echo "FAIL lab: tolvane-script has no $opt" >&2
            exit 1
        fi
        ;;
    esac
done
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
"$tool" "${gen[@]}" -o "$dir/lab.rsc"
head -n 1 "$dir/lab.rsc"
# A bare --undo among run-lab's options stands for the same request's undo script.
lab=()
for opt in "$@"; do
    if [ "$opt" = "--undo" ]; then
        "$tool" "${gen[@]}" --undo -o "$dir/undo.rsc"
        lab+=(--undo "$dir/undo.rsc")
    else
        lab+=("$opt")
    fi
done
"$runlab" "$dir/lab.rsc" "${lab[@]}"
