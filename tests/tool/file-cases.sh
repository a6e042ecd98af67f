#!/bin/sh
# jsonfmt on what is not a plain file: devices, FIFOs, links, signals, owners,
# unbounded inputs, and arguments a CMake list cannot carry (empty ones).
# Usage: file-cases.sh CASE JSONFMT 'EMULATOR|ARGS' DATA EXPECTED WORK
# Exit 0 passed, 1 failed, 77 skipped (the case needs root).
set -u
case_name=$1 jsonfmt=$2 emulator=$(printf '%s' "$3" | tr '|' ' ') data=$4 expected=$5 work=$6

rm -rf "$work" && mkdir -p "$work" && cd "$work" || exit 1
cp "$data/sample.json" sample.json

fail() {
    echo "FAIL: $*"
    [ -s err ] && { echo "--- stderr ---"; cat err; }
    exit 1
}
needs_root() {
    [ "$(id -u)" = 0 ] || { echo "skipped: needs root ($1)"; exit 77; }
}
# Runs jsonfmt with a time limit, so that a blocked open is a failure; the
# exit code is left in $status, standard error in err.
run() {
    timeout 60 $emulator "$jsonfmt" "$@" >stdout 2>err
    status=$?
}
expect_status() {
    [ "$status" = "$1" ] || fail "exit $status, expected $1"
}
expect_error() {
    grep -q -- "$1" err || fail "standard error lacks '$1'"
}
expect_same() {
    cmp -s "$1" "$2" || fail "$1 differs from $2"
}
no_temporary_left() {
    set -- .*.json.*
    [ -e "$1" ] && fail "temporary file left: $*"
    return 0
}
# A character device: made here as root, else the system's own, which only
# root could harm.
device() {
    if [ "$(id -u)" = 0 ]; then
        mknod "$1" c 1 "$2" && echo "$1"
    else
        echo "/dev/$1"
    fi
}

case $case_name in
device_output)
    out=$(device null 3)
    run --compact -o "$out" sample.json
    expect_status 0
    [ -c "$out" ] || fail "$out is no longer a device"
    ;;
device_full)
    out=$(device full 7)
    run --compact -o "$out" sample.json
    expect_status 1
    expect_error "^jsonfmt: $out: No space left on device$"
    [ -c "$out" ] || fail "$out is no longer a device"
    ;;
fifo_output)
    mkfifo out.fifo
    timeout 60 cat out.fifo >got &
    run --compact -o out.fifo sample.json
    wait
    expect_status 0
    [ -p out.fifo ] || fail "out.fifo is no longer a FIFO"
    expect_same got "$expected/compact.json"
    ;;
stdout_link_to_pipe)
    # What /dev/stdout is when standard output is a pipe.
    ln -s /proc/self/fd/1 out-link
    timeout 60 $emulator "$jsonfmt" --compact -o out-link sample.json 2>err | cat >got
    [ -L out-link ] || fail "out-link is no longer a link"
    expect_same got "$expected/compact.json"
    ;;
stdout_names_on_files)
    # Standard output, or any descriptor, on a regular file is written where
    # the descriptor stands: an appending one adds to the file, none is
    # replaced.
    for out in /dev/stdout /proc/self/fd/1 /dev/fd/1 /dev/fd/3 /proc/self/fd/3; do
        echo header >app.txt
        inode=$(stat -c %i app.txt)
        {
            timeout 60 $emulator "$jsonfmt" -c -o "$out" sample.json 2>err 3>>app.txt
            echo "exit $?"
            echo footer
        } >>app.txt
        { echo header; cat "$expected/compact.json"; echo "exit 0"; echo footer; } >want.txt
        expect_same app.txt want.txt
        [ "$(stat -c %i app.txt)" = "$inode" ] || fail "-o $out replaced app.txt"
    done
    # Not appending: written from the start, as by any other program.
    timeout 60 $emulator "$jsonfmt" -c -o /dev/stdout sample.json >fresh.txt 2>err
    expect_same fresh.txt "$expected/compact.json"
    ;;
in_place_fifo)
    mkfifo in.fifo
    run -i in.fifo
    expect_status 1
    expect_error "^jsonfmt: in.fifo: -i rewrites only regular files$"
    [ -p in.fifo ] || fail "in.fifo is no longer a FIFO"
    ;;
in_place_descriptor)
    # A descriptor is no file to replace, nor to write over from its start.
    for name in /dev/stdin /proc/self/fd/0 /dev/fd/3; do
        run -i "$name" <>sample.json 3<>sample.json
        expect_status 1
        expect_error "^jsonfmt: $name: -i rewrites only regular files$"
        expect_same sample.json "$data/sample.json"
    done
    ;;
in_place_device)
    needs_root "mknod"
    mknod null c 1 3
    run -i null
    expect_status 1
    expect_error "^jsonfmt: null: -i rewrites only regular files$"
    [ -c null ] || fail "null is no longer a device"
    ;;
in_place_link)
    ln -s sample.json link.json
    run -i link.json
    expect_status 0
    [ -L link.json ] || fail "link.json is no longer a link"
    expect_same sample.json "$expected/indented.json"
    ;;
dangling_link)
    mkdir sub
    ln -s made.json sub/inner-link
    ln -s sub/inner-link outer-link
    run --compact -o outer-link sample.json
    expect_status 0
    [ -L outer-link ] && [ -L sub/inner-link ] || fail "a link was replaced"
    expect_same sub/made.json "$expected/compact.json"
    ;;
signal_removes_temporary)
    # A file size limit stops the write half way with SIGXFSZ.
    seq 1 30000 | paste -sd, | sed 's/.*/[&]/' >big.json
    cp sample.json out.json
    (ulimit -f 8 && timeout 60 $emulator "$jsonfmt" -o out.json big.json 2>err)
    status=$?
    expect_status 153
    expect_same out.json sample.json
    no_temporary_left
    ;;
held_signal_*)
    # strace holds the process in fsync, the temporary file complete but not
    # yet renamed, while the signal comes. A fault's signal is passed on, so
    # its core dump is not made here.
    command -v strace >/dev/null || { echo "skipped: needs strace"; exit 77; }
    signal=${case_name#held_signal_}
    # qemu-user itself faults on these sent from outside, and numbers the
    # real-time signals its own way.
    if [ -n "$emulator" ]; then
        case $signal in
        SEGV | FPE | ILL | [0-9]*) echo "skipped: the emulator mishandles it"; exit 77 ;;
        esac
    fi
    case $signal in
    *[!0-9]*) number=$(/bin/kill -l "$signal") ;;
    *) number=$signal ;;
    esac
    ulimit -c 0
    cp "$data/array.json" out.json
    strace -f -o trace -e trace=fsync -e inject=fsync:delay_enter=5000000 \
        $emulator "$jsonfmt" -o out.json sample.json 2>err &
    tracer=$!
    tries=0
    until [ -e "$(set -- .out.json.*; echo "$1")" ] || [ $tries = 100 ]; do
        sleep 0.1
        tries=$((tries + 1))
    done
    /bin/kill -s "$signal" "$(ps -o pid= --ppid $tracer)"
    wait $tracer
    status=$?
    expect_status $((128 + number))
    case $signal in
    ABRT | BUS | FPE | ILL | SEGV | SYS | TRAP) ending="killed by SIG$signal" ;;
    *) ending="exited with $status" ;;
    esac
    grep -q "+++ $ending" trace || fail "not $ending: $(grep '+++' trace)"
    expect_same out.json "$data/array.json"
    no_temporary_left
    ;;
owner_warning)
    needs_root "a file of another owner"
    mkdir shared && chmod 777 shared
    cp sample.json shared/file.json && chown 1234:1234 shared/file.json
    timeout 60 setpriv --reuid=4321 --regid=4321 --clear-groups -- \
        $emulator "$jsonfmt" -i shared/file.json 2>err
    status=$?
    expect_status 0
    expect_error "^jsonfmt: shared/file.json: warning: the file could not keep its owner 1234:1234 (Operation not permitted); it now belongs to 4321:4321$"
    [ "$(stat -c %u:%g shared/file.json)" = 4321:4321 ] || fail "unexpected owner"
    expect_same shared/file.json "$expected/indented.json"
    ;;
output_beyond_free_space)
    # A million levels, indented, make terabytes: refused before a byte is
    # written, not left to fill the file system. The size limit only stops a
    # writer that would try.
    { head -c 1000000 /dev/zero | tr '\0' '['; head -c 1000000 /dev/zero | tr '\0' ']'; } >deep.json
    cp sample.json out.json
    for args in "-o out.json deep.json" "-i deep.json"; do
        cp deep.json deep-before.json
        # shellcheck disable=SC2086
        (ulimit -f 65536 && timeout 60 $emulator "$jsonfmt" $args 2>err)
        status=$?
        expect_status 1
        expect_error "^jsonfmt: deep.json: output too large"
        expect_same out.json sample.json
        expect_same deep.json deep-before.json
        no_temporary_left
    done
    ;;
sparse_input)
    # Refused from its size: reading it would take 4.3 GB. The default limit
    # is 2 GiB or a sixteenth of memory, the smaller; qemu-user cuts a large
    # host's memory to 32 bits for its guest.
    truncate -s 4300M big.json
    run big.json
    expect_status 1
    limit='[0-9]*'
    [ -z "$emulator" ] && limit=$(awk '/^MemTotal:/ {
        share = $2 * 1024 / 16; printf "%d", share < 2147483648 ? share : 2147483648 }' /proc/meminfo)
    expect_error "^jsonfmt: big.json: larger than the limit of $limit bytes (see --max-size)$"
    ;;
endless_input)
    run --max-size 1M /dev/zero
    expect_status 1
    expect_error "^jsonfmt: /dev/zero: larger than the limit of 1048576 bytes (see --max-size)$"
    ;;
stdin_over_limit)
    seq 1 1000 | paste -sd, | sed 's/.*/[&]/' >numbers.json
    timeout 60 $emulator "$jsonfmt" --max-size 1K <numbers.json 2>err
    status=$?
    expect_status 1
    expect_error "^jsonfmt: <stdin>: larger than the limit of 1024 bytes (see --max-size)$"
    ;;
input_at_limit)
    # 1024 bytes exactly: allowed; one more is not.
    { printf '['; head -c 1022 /dev/zero | tr '\0' ' '; printf ']'; } >at-limit.json
    run --compact --max-size 1K at-limit.json
    expect_status 0
    printf ' ' >>at-limit.json
    run --compact --max-size 1K at-limit.json
    expect_status 1
    expect_error "larger than the limit of 1024 bytes"
    ;;
help_unwritable | version_unwritable)
    option=--${case_name%_unwritable}
    timeout 60 $emulator "$jsonfmt" "$option" >/dev/full 2>err
    status=$?
    expect_status 1
    expect_error "^jsonfmt: <stdout>: No space left on device$"
    ;;
stdout_unwritable)
    # JSON and lines of text alike, written as they are made.
    for args in "sample.json" "--get|name|$data/record.json" "--get|tags|$data/record.json"; do
        IFS='|'
        # shellcheck disable=SC2086
        set -- $args
        unset IFS
        timeout 60 $emulator "$jsonfmt" "$@" >/dev/full 2>err
        status=$?
        expect_status 1
        expect_error "^jsonfmt: <stdout>: No space left on device$"
    done
    ;;
get_whole_document)
    # The empty JSON Pointer: an argument a CMake list cannot carry.
    for document in pointer.json array.json; do
        run -c "$data/$document"
        mv stdout whole
        run -c --get "" "$data/$document"
        expect_status 0
        expect_same stdout whole
    done
    ;;
empty_names)
    for args in "-o||sample.json|-o needs a file name, not ''" \
        "--sort-by||sample.json|--sort-by needs a file name, not ''" \
        "--merge||sample.json|--merge needs a file name, not ''" \
        "|an input file name cannot be empty"; do
        message=${args##*|}
        IFS='|'
        # shellcheck disable=SC2086
        set -- ${args%|*}
        unset IFS
        [ "$args" = "|$message" ] && set -- ""
        run "$@"
        expect_status 2
        expect_error "^jsonfmt: $message$"
    done
    expect_same sample.json "$data/sample.json"
    ;;
*)
    fail "no case $case_name"
    ;;
esac
exit 0
