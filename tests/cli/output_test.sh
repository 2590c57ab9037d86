#!/usr/bin/env bash
# How tolvane-script -o writes a file: one table of targets in a temporary
# folder, run as root and again as nobody. Each case checks the exit code and
# message, the target's bytes, mode and owner, and what else is left in its
# folder.
# Usage: output_test.sh PATH/TO/tolvane-script
set -u
umask 022
work=$(mktemp -d)
mounted=()
cleanup() {
    for m in "${mounted[@]}"; do umount "$m" 2>/dev/null; done
    rm -rf "$work"
}
trap cleanup EXIT
chmod 755 "$work"
source "$(dirname "${BASH_SOURCE[0]}")/../support/checks.sh"

# A copy nobody can run, wherever the build folder is.
bin=$work/tolvane-script
cp "$1" "$bin"
chmod 755 "$bin"
"$bin" --mode nth >"$work/nth.rsc" || exit 1
printf 'old script\r\n' >"$work/old.rsc"
big=$(head -c 100000 /dev/zero | tr '\0' a) # makes the script about 100 KB

if [ "$(id -u)" -ne 0 ]; then
    echo "SKIP: not root; the table runs only as $(id -un)"
    users=("$(id -un)")
elif setpriv --reuid=nobody --regid=nogroup --clear-groups true 2>/dev/null; then
    users=(root nobody)
else
    echo "SKIP: setpriv cannot switch to nobody; the table runs as root only"
    users=(root)
fi

# as_user COMMAND...: runs COMMAND as the user the table runs as.
as_user() { "${switch_user[@]}" "$@"; }
owner() { [ "$user" = nobody ] && echo nobody:nogroup || echo "$(id -un):$(id -gn)"; }

# fresh NAME: a new folder for one case, owned by the user, in $d.
fresh() {
    label="[$user] $1"
    d=$work/$user-$1
    mkdir "$d"
    [ "$user" = nobody ] && chown nobody:nogroup "$d"
}
# run ARGS...: tolvane-script --mode nth ARGS... in $d as the user.
run() {
    (cd "$d" && as_user "$bin" --mode nth "$@") >"$work/out" 2>"$work/err" </dev/null
    rc=$?
}
# put FILE [MODE]: FILE in $d with the old bytes, owned by the user.
put() {
    cp "$work/old.rsc" "$d/$1"
    chmod "${2:-600}" "$d/$1"
    [ "$user" = nobody ] && chown nobody:nogroup "$d/$1"
}
listing_is() {
    local got
    got=$(cd "$1" && ls -A | sort | tr '\n' ' ')
    [ "$got" = "${2:+$2 }" ] && pass || fail "$label: folder holds [$got], wanted [$2]"
}
holds() { expect_same "$1" "$work/$2" "$label: $(basename "$1")"; }
mode_is() {
    local got
    got=$(stat -c %a "$1")
    [ "$got" = "$2" ] && pass || fail "$label: $(basename "$1") has mode $got, wanted $2"
}
owner_is() {
    local got
    got=$(stat -c %U:%G "$1")
    [ "$got" = "$2" ] && pass || fail "$label: $(basename "$1") is owned by $got, wanted $2"
}
err_is() {
    [ "$(cat "$work/err")" = "tolvane-script: $1" ] && pass ||
        fail "$label: stderr is [$(cat "$work/err")], wanted [tolvane-script: $1]"
}
# holds_whole_temporary PID FOLDER SIZE: PID has an unnamed file in FOLDER
# open (O_TMPFILE: "FOLDER/#inode (deleted)") that is SIZE bytes long.
holds_whole_temporary() {
    local fd
    for fd in /proc/"$1"/fd/*; do
        [[ $(readlink "$fd" 2>/dev/null) == "$2/#"* ]] &&
            [ "$(stat -L -c %s "$fd" 2>/dev/null)" = "$3" ] && return 0
    done
    return 1
}
succeeds() {
    expect_rc 0 "$label"
    expect_empty "$work/out" "$label stdout"
    expect_empty "$work/err" "$label stderr"
}

for user in "${users[@]}"; do
    switch_user=()
    [ "$user" = nobody ] && switch_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups --)
    fresh new-file
    run -o new.rsc
    succeeds
    holds "$d/new.rsc" nth.rsc
    mode_is "$d/new.rsc" 600
    owner_is "$d/new.rsc" "$(owner)"
    listing_is "$d" new.rsc

    fresh file-0600
    put secret.rsc 600
    run -o secret.rsc
    succeeds
    holds "$d/secret.rsc" nth.rsc
    mode_is "$d/secret.rsc" 600
    listing_is "$d" secret.rsc

    if [ "$user" = root ]; then
        # Root can keep another user's ownership and group.
        fresh other-owner
        put theirs.rsc 640
        chown nobody:nogroup "$d/theirs.rsc"
        run -o theirs.rsc
        succeeds
        holds "$d/theirs.rsc" nth.rsc
        mode_is "$d/theirs.rsc" 640
        owner_is "$d/theirs.rsc" nobody:nogroup
        listing_is "$d" theirs.rsc
    fi

    if [ "$user" = nobody ]; then
        # Root's file, writable by all: a replacement would be nobody's, so
        # it is written in place and stays root's.
        fresh not-mine
        put shared.rsc 666
        chown root:root "$d/shared.rsc"
        inode=$(stat -c %i "$d/shared.rsc")
        run -o shared.rsc
        succeeds
        holds "$d/shared.rsc" nth.rsc
        owner_is "$d/shared.rsc" root:root
        mode_is "$d/shared.rsc" 666
        [ "$(stat -c %i "$d/shared.rsc")" = "$inode" ] && pass || fail "$label: not written in place"
        listing_is "$d" shared.rsc
    fi

    fresh symlink
    mkdir "$d/real"
    put real/target.rsc 640
    ln -s real/target.rsc "$d/link.rsc"
    ln -s link.rsc "$d/link2.rsc"
    run -o link2.rsc
    succeeds
    holds "$d/real/target.rsc" nth.rsc
    mode_is "$d/real/target.rsc" 640
    [ "$(readlink "$d/link.rsc")" = real/target.rsc ] && [ "$(readlink "$d/link2.rsc")" = link.rsc ] &&
        pass || fail "$label: the links were replaced"
    listing_is "$d" "link.rsc link2.rsc real"
    listing_is "$d/real" target.rsc

    fresh dangling-symlink
    ln -s made.rsc "$d/link.rsc"
    run -o link.rsc
    succeeds
    [ -L "$d/link.rsc" ] && pass || fail "$label: the link was replaced"
    holds "$d/made.rsc" nth.rsc
    mode_is "$d/made.rsc" 600
    listing_is "$d" "link.rsc made.rsc"

    # Replaced whole like any file: the other link keeps the old bytes, and a
    # write cut short could not cut both.
    fresh hard-link
    put a.rsc
    ln "$d/a.rsc" "$d/b.rsc"
    run -o a.rsc
    succeeds
    holds "$d/a.rsc" nth.rsc
    holds "$d/b.rsc" old.rsc
    listing_is "$d" "a.rsc b.rsc"

    if [ "$user" = nobody ]; then
        # No new file can go beside it: refused rather than written in place.
        fresh hard-link-read-only-folder
        put a.rsc
        ln "$d/a.rsc" "$d/b.rsc"
        chmod 555 "$d"
        run -o a.rsc
        expect_rc 1 "$label"
        err_is "cannot replace a.rsc whole: it has other hard links, and no new file can take its place in ./"
        holds "$d/a.rsc" old.rsc
        holds "$d/b.rsc" old.rsc
        chmod 755 "$d"
    fi

    fresh fifo
    mkfifo "$d/pipe"
    [ "$user" = nobody ] && chown nobody:nogroup "$d/pipe"
    timeout 20 cat "$d/pipe" >"$work/from-pipe" &
    reader=$!
    run -o pipe
    wait "$reader"
    succeeds
    holds "$work/from-pipe" nth.rsc
    [ -p "$d/pipe" ] && pass || fail "$label: the FIFO was replaced"
    listing_is "$d" pipe

    fresh stdout
    put redirected.rsc
    (cd "$d" && as_user "$bin" --mode nth -o /dev/stdout) 2>"$work/err" </dev/null | cat >"$work/piped"
    rc=${PIPESTATUS[0]}
    succeeds
    holds "$work/piped" nth.rsc
    # A file open on standard output is written through it, as by `-o -`:
    # appended to here, and nothing is put beside it.
    (cd "$d" && as_user "$bin" --mode nth -o /dev/fd/1) >>"$d/redirected.rsc" 2>"$work/err"
    rc=$?
    expect_rc 0 "$label (a file)"
    cat "$work/old.rsc" "$work/nth.rsc" >"$work/appended"
    holds "$d/redirected.rsc" appended
    listing_is "$d" redirected.rsc

    fresh device
    if [ "$user" = root ] && mknod "$d/null" c 1 3 2>/dev/null; then
        run -o null
        succeeds
        [ -c "$d/null" ] && pass || fail "$label: the device node was replaced"
        listing_is "$d" null
    fi
    run -o /dev/null
    succeeds
    [ -c /dev/null ] && pass || fail "$label: /dev/null is no longer a device"
    run -o /dev/full
    expect_rc 1 "$label: /dev/full"
    err_is "cannot write /dev/full: No space left on device"
    expect_empty "$work/out" "$label: /dev/full stdout"

    fresh read-only-file
    put ro.rsc 444
    run -o ro.rsc
    if [ "$user" = root ]; then
        succeeds # as with `>`: root is not held back by mode bits
        holds "$d/ro.rsc" nth.rsc
    else
        expect_rc 1 "$label"
        err_is "cannot replace ro.rsc: Permission denied"
        holds "$d/ro.rsc" old.rsc
    fi
    mode_is "$d/ro.rsc" 444
    listing_is "$d" ro.rsc

    fresh read-only-folder
    mkdir "$d/ro"
    put ro/kept.rsc 600
    chmod 555 "$d/ro"
    run -o ro/new.rsc
    if [ "$user" = root ]; then
        succeeds
        listing_is "$d/ro" "kept.rsc new.rsc"
    else
        expect_rc 1 "$label"
        err_is "cannot create a temporary file in ro/: Permission denied"
        listing_is "$d/ro" kept.rsc
    fi
    # A writable file in it is still written, as `>` would, in place if it must.
    run -o ro/kept.rsc
    succeeds
    holds "$d/ro/kept.rsc" nth.rsc
    mode_is "$d/ro/kept.rsc" 600
    chmod 755 "$d/ro"

    fresh long-name
    name=$(printf 'n%.0s' {1..246}).rsc # 250 bytes, the file system takes 255
    run -o "$name"
    succeeds
    holds "$d/$name" nth.rsc
    put "$name"
    run -o "$name"
    succeeds
    holds "$d/$name" nth.rsc
    listing_is "$d" "$name"

    fresh folder
    mkdir "$d/adir"
    run -o adir
    expect_rc 1 "$label"
    err_is "cannot write to adir: Is a directory"
    listing_is "$d/adir" ""
    run -o $'no\e[2Jsuch/x.rsc'
    expect_rc 1 "$label: missing folder"
    err_is 'cannot create a temporary file in no\x1B[2Jsuch/: No such file or directory'
    listing_is "$d" adir

    # SIGXFSZ kills a run whose file grows past `ulimit -f`, mid-write.
    fresh file-size-limit
    put target.rsc
    (cd "$d" && as_user bash -c 'ulimit -f 1; exec "$0" "$@"' "$bin" --mode nth -o target.rsc) \
        >/dev/null 2>&1
    rc=$?
    expect_rc $((128 + 25)) "$label: killed by SIGXFSZ"
    holds "$d/target.rsc" old.rsc
    listing_is "$d" target.rsc
    # With the signal ignored, the write fails instead.
    (cd "$d" && as_user bash -c 'trap "" XFSZ; ulimit -f 1; exec "$0" "$@"' "$bin" --mode nth \
        -o target.rsc) >"$work/out" 2>"$work/err"
    rc=$?
    expect_rc 1 "$label: write fails"
    err_is "cannot write a temporary file in ./: File too large"
    holds "$d/target.rsc" old.rsc
    listing_is "$d" target.rsc

    # SIGKILL while the temporary file is complete but not yet renamed: fsync
    # is held back by strace until the run is killed.
    fresh killed
    put target.rsc
    if ! command -v strace >/dev/null; then
        echo "SKIP: $label: strace is not installed"
    else
        (cd "$d" && exec strace -f -o /dev/null -e trace=fsync -e inject=fsync:delay_enter=60s \
            "${switch_user[@]}" "$bin" --mode nth --adslname "$big" -o target.rsc) \
            >/dev/null 2>"$work/err" &
        tracer=$!
        size=$(($(wc -c <"$work/nth.rsc") - 5 + ${#big}))
        victim=""
        for _ in $(seq 200); do
            victim=$(ps -o pid= --ppid "$tracer" | tr -d ' ')
            [ -n "$victim" ] && holds_whole_temporary "$victim" "$d" "$size" && break
            victim=""
            sleep 0.05
        done
        if [ -n "$victim" ]; then
            kill -KILL "$victim"
            pass
        else
            fail "$label: the run never held a complete unnamed temporary file: $(cat "$work/err")"
        fi
        kill -KILL "$tracer" 2>/dev/null # else strace sits out its delay
        wait "$tracer" 2>/dev/null
        holds "$d/target.rsc" old.rsc
        listing_is "$d" target.rsc
    fi

    # A file bind-mounted over the target, as a container's volume: rename
    # cannot replace a mount point (EBUSY), so the file is written in place.
    fresh bind-mounted
    put target.rsc 640
    bound=$work/$user-bound.rsc
    cp "$work/old.rsc" "$bound"
    chmod 640 "$bound"
    [ "$user" = nobody ] && chown nobody:nogroup "$bound"
    if mount --bind "$bound" "$d/target.rsc" 2>/dev/null; then
        mounted+=("$d/target.rsc")
        run -o target.rsc
        succeeds
        holds "$bound" nth.rsc
        mode_is "$bound" 640
        listing_is "$d" target.rsc
        umount "$d/target.rsc" && mounted=("${mounted[@]:0:${#mounted[@]}-1}")
        holds "$d/target.rsc" old.rsc
    else
        echo "SKIP: $label: cannot bind-mount a file here"
    fi

    # A full file system, with a temporary file that does not fit.
    fresh out-of-space
    mkdir "$d/full"
    if mount -t tmpfs -o size=64k,mode=0777 tmpfs "$d/full" 2>/dev/null; then
        mounted+=("$d/full")
        put full/target.rsc
        run --adslname "$big" -o full/target.rsc
        expect_rc 1 "$label"
        err_is "cannot write a temporary file in full/: No space left on device"
        holds "$d/full/target.rsc" old.rsc
        listing_is "$d/full" target.rsc
        umount "$d/full" && mounted=("${mounted[@]:0:${#mounted[@]}-1}")
    else
        echo "SKIP: $label: cannot mount a 64 KiB tmpfs here; /dev/full above stands in"
    fi
done

finish
