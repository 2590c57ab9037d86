#!/usr/bin/env bash
# Checks the Windows installer and portable zip without running them: both
# carry the version, the installer is a 64-bit NSIS program and the zip holds
# exactly the programs the build made, byte for byte.
# Usage: package_test.sh SETUP_EXE ZIP VERSION PROGRAM_EXE...
set -u
setup=$1
zip=$2
version=$3
shift 3
programs=("$@")

source "$(dirname "${BASH_SOURCE[0]}")/../support/checks.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for f in "$setup" "$zip"; do
    [ -s "$f" ] && pass || fail "missing or empty: $f"
    [[ ${f##*/} == *"-$version"[-.]* ]] && pass || fail "${f##*/} does not name version $version"
done

# wine64 cannot start NSIS's default 32-bit stub; neither can a 64-bit-only Windows.
file -b "$setup" >"$work/file"
grep -q '^PE32+ executable (GUI) x86-64' "$work/file" && pass ||
    fail "installer is not a 64-bit Windows program: $(cat "$work/file")"
grep -qa NullsoftInst "$setup" && pass || fail "installer carries no NSIS header"

# The version resource's strings are UTF-16: each key is followed by its value.
strings -e l "$setup" >"$work/strings"
for key in FileVersion ProductVersion; do
    grep -A1 -x "$key" "$work/strings" | tail -n 1 >"$work/value"
    [ "$(cat "$work/value")" = "$version" ] && pass ||
        fail "installer $key is '$(cat "$work/value")', wanted $version"
done
grep -qx ProductName "$work/strings" && grep -A1 -x ProductName "$work/strings" | grep -qx Tolvane &&
    pass || fail "installer ProductName is not Tolvane"

# One top folder named like the zip, holding the programs and nothing else.
folder=$(basename "$zip" .zip)
{
    echo "$folder/"
    for p in "${programs[@]}"; do echo "$folder/${p##*/}"; done
} | sort >"$work/wanted"
unzip -Z1 "$zip" | sort >"$work/listed"
cmp -s "$work/listed" "$work/wanted" && pass ||
    fail "zip holds $(tr '\n' ' ' <"$work/listed"), wanted $(tr '\n' ' ' <"$work/wanted")"
for p in "${programs[@]}"; do
    unzip -p "$zip" "$folder/${p##*/}" >"$work/unzipped"
    expect_same "$work/unzipped" "$p" "zip's ${p##*/}"
done

finish
