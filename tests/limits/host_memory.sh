#!/bin/bash
# The shell under a limit on its address space (ulimit -v), as shared CI runners set one: it
# starts and runs programs within a small limit, a machine larger than the limit allows is cut
# with a message, a CPU that cannot be had ends the program and not the shell, and memory that
# runs out for good ends the process with "Out of memory error." and exit code 125, never an
# abort. Arguments: the kelvash binary, the build directory (for programs/HELLOEXE.EXE).
set -u
kelvash=$(realpath -- "${1:?kelvash binary}")
build=$(realpath -- "${2:?build directory}")
work=$(mktemp -d /tmp/kelvash-limits-XXXXXX)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
cp "$build/programs/HELLOEXE.EXE" .
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# Runs kelvash under a limit of $1 KB with the rest as its arguments; sets out, err, status.
run_limited() {
    local limit=$1
    shift
    (ulimit -v "$limit" && exec "$kelvash" "$@") >out 2>err
    status=$?
    out=$(cat out)
    err=$(cat err)
}

# Each case: a limit in KB, the expected exit code, what stdout and stderr must hold (a
# fragment each, "" for empty), the host arguments.
check() {
    local limit=$1 code=$2 want_out=$3 want_err=$4
    shift 4
    run_limited "$limit" "$@"
    local name="ulimit -v $limit: $*"
    [ "$status" -eq "$code" ] || fail "$name: exit $status, expected $code; stderr: $err"
    [[ $out == *"$want_out"* ]] || fail "$name: stdout '$out' lacks '$want_out'"
    if [ -z "$want_err" ]; then
        [ -z "$err" ] || fail "$name: stderr '$err'"
    else
        [[ $err == *"$want_err"* ]] || fail "$name: stderr '$err' lacks '$want_err'"
    fi
}

if ldd "$kelvash" 2>/dev/null | grep -q libasan || nm "$kelvash" 2>/dev/null | grep -q __asan_init; then
    # The address sanitizer's shadow memory does not fit under such a limit.
    echo "skipped: a sanitized build"
    exit 0
fi

check 65536 0 "Hello from an EXE" "" /C HELLOEXE.EXE
check 65536 0 "Extended (XMS)     16320K" "only 16 MB can be had" --memory=64 /C MEM
# Room for the shell but not for the CPU engine's code buffer.
check 20000 0 "" "The CPU engine cannot be started" /C HELLOEXE.EXE
check 20000 0 "ok" "" /C ECHO ok
# Long enough for the machine's clock and timer threads to start beside SORT's program.
seq 1 400000 | sed 's/$/\r/' > NUMBERS.TXT
check 40000 0 "" "" /C "TYPE NUMBERS.TXT | SORT > SORTED.TXT"
sorted=$(ls | grep -i '^sorted.txt$')
[ -n "$sorted" ] && [ "$(head -c 16 "$sorted" | od -An -c | tr -d ' \n')" = '1\r\n10\r\n100\r\n1000' ] &&
    [ "$(wc -l < "$sorted")" -eq 400000 ] || fail "SORT under ulimit -v 40000: output '$sorted' wrong"
# A failure the reserve meets: the line finishes and the shell says so once.
KELVASH_FAIL_HOST_ALLOCATION=20 check unlimited 0 "ok" "Out of memory error." /C ECHO ok
# Every allocation from one on failing: the end, with the message and its exit code.
KELVASH_FAIL_HOST_ALLOCATION=20+ check unlimited 125 "" "Out of memory error." /C ECHO ok

[ $failures -eq 0 ] && echo "host memory limits: all passed"
exit $((failures > 0))
