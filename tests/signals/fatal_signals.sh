#!/bin/bash
# SIGTERM, SIGHUP and SIGKILL of kelvash while a secondary shell runs a looping program: the
# forked shell and its program end with it. SIGTERM, SIGHUP and SIGKILL while a pipe runs: its
# temporary files are removed. Output queued for the host is written before the end. Signals
# at random points of a batch file of pipes leave no file either, and SIGINT there ends the
# batch file. KELVASH_SIGNAL_ROUNDS repeats the random part.
# Arguments: the kelvash binary and the build directory holding programs/SPIN.COM.
set -u
kelvash=${1:?kelvash binary}
build=${2:?build directory}
[ -x "$kelvash" ] || { echo "FAIL: $kelvash not built"; exit 1; }
kelvash=$(realpath "$kelvash")
work=$(mktemp -d /tmp/kelvash-signals-XXXXXX)
# Only the script itself cleans up: a subshell a signal ends before its exec must not.
trap '[ "$BASHPID" = "$$" ] && rm -rf "$work"' EXIT
cp "$build/programs/SPIN.COM" "$work/SPIN.COM"
cd "$work" || exit 1
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# Waits (up to 20 s) until the command succeeds.
wait_until() {
    for _ in $(seq 400); do
        "$@" && return 0
        sleep 0.05
    done
    return 1
}
alive() { kill -0 "$1" 2>/dev/null; }
not_alive() { ! alive "$1"; }
# The looping program runs in the secondary shell: that process has used some CPU time (its
# output into a file may wait in the console's buffer).
spinning() {
    local child
    child=$(pgrep -P "$shell" | head -n 1)
    [ -n "$child" ] && [ "$(awk '{print $14}' "/proc/$child/stat" 2>/dev/null)" -gt 5 ] 2>/dev/null
}
children_of() { pgrep -P "$1"; }
pipe_file_there() { compgen -G "$work/cmd*" >/dev/null; }
pipe_running() { grep -qs spinning "$work"/cmd*; }   # the first stage writes its file

for signal in TERM HUP KILL; do
    rm -f "$work/out"
    "$kelvash" /C "Z:\\COMMAND.COM /C SPIN" </dev/null >"$work/out" 2>&1 &
    shell=$!
    if ! wait_until spinning; then
        fail "SIG$signal: the secondary shell's program did not start"
        kill -KILL "$shell" 2>/dev/null
        continue
    fi
    child=$(children_of "$shell" | head -n 1)
    [ -n "$child" ] || fail "SIG$signal: no secondary shell process under $shell"
    kill -"$signal" "$shell"
    wait "$shell" 2>/dev/null
    if [ -n "$child" ] && ! wait_until not_alive "$child"; then
        fail "SIG$signal: the secondary shell $child outlived its parent"
        kill -KILL "$child" 2>/dev/null
    fi
done

no_pipe_file() { ! pipe_file_there; }
# The files must be gone when the shell is: its own handlers remove them, and after SIGKILL
# the leftover watcher does (soon after; it sees the end as every writer of its socket ends).
pipe_files_removed() {
    if [ "$1" = KILL ]; then wait_until no_pipe_file; else no_pipe_file; fi
}

for signal in TERM HUP KILL; do
    "$kelvash" /C "SPIN | SORT" </dev/null >"$work/out" 2>&1 &
    shell=$!
    if ! wait_until pipe_running; then
        fail "SIG$signal: the pipe did not start"
        kill -KILL "$shell" 2>/dev/null
        continue
    fi
    kill -"$signal" "$shell"
    wait "$shell" 2>/dev/null
    pipe_files_removed "$signal" || fail "SIG$signal: the pipe's temporary files are left: $(ls "$work")"
    rm -f "$work"/cmd*
done

# The handler for SIGINT is in place (before it, a background job's inherited "ignore" rules).
catching_interrupts() {
    local line
    while read -r line; do
        [[ $line == SigCgt:* ]] && (( 0x${line#SigCgt:*[[:space:]]} & 2 )) && return 0
    done <"/proc/$1/status"
    return 1
} 2>/dev/null
# Copies of kelvash still running in the work folder (a forked shell that outlived it).
no_kelvash_left() { ! kelvash_left; }
kelvash_left() {
    local pid
    for pid in $(pgrep -x kelvash); do
        [ "$(readlink "/proc/$pid/cwd" 2>/dev/null)" = "$work" ] && return 0
    done
    return 1
}

# Output still queued for the host when the signal comes is written before the end: the batch
# file's ECHO waits in the console's buffer while the loop after it runs.
printf '@ECHO OFF\r\nECHO before\r\nREM > MARK\r\n:LOOP\r\nGOTO LOOP\r\n' > "$work/QUEUED.BAT"
marked() { [ -e "$work/mark" ]; }
for signal in TERM HUP INT; do
    rm -f "$work/mark"
    "$kelvash" /C QUEUED.BAT </dev/null >"$work/out" 2>/dev/null &
    shell=$!
    if ! wait_until marked; then
        fail "SIG$signal: the batch file did not reach its loop"
    else
        kill -"$signal" "$shell"
    fi
    wait_until not_alive "$shell" || kill -KILL "$shell" 2>/dev/null
    wait "$shell" 2>/dev/null
    expected=$'\r\nbefore\r\n'
    [ "$signal" = INT ] && expected+=$'^C\r\n'
    cmp -s "$work/out" <(printf '%s' "$expected") ||
        fail "SIG$signal: the queued output was not written: $(cat -A "$work/out")"
done

# At random points of a batch file that runs pipes over and over: SIGTERM and SIGHUP end the
# shell, SIGINT ends the batch file (the terminate-batch question, which has no keys to read,
# counts as All) with exit code 130. None leaves a pipe file or a process behind.
# The same SIGINT while the batch file runs secondary shells (sent to kelvash alone, it is
# passed on to the one running).
question() {
    printf 'Control-Break pressed.\r\nTerminate batch file \x27C:\\%s\x27 (Yes/No/All) ? \r\n' "$1"
}
printf ':AGAIN\r\nECHO x | SORT | FIND "x" > NUL\r\nGOTO AGAIN\r\n' > "$work/LOOP.BAT"
printf ':AGAIN\r\nZ:\\COMMAND.COM /C ECHO x > NUL\r\nGOTO AGAIN\r\n' > "$work/SHELLS.BAT"
rounds=${KELVASH_SIGNAL_ROUNDS:-1}
for round in $(seq "$rounds"); do
    for run in TERM:LOOP HUP:LOOP INT:LOOP KILL:LOOP TERM:LOOP HUP:LOOP INT:LOOP INT:LOOP \
               KILL:LOOP INT:SHELLS INT:SHELLS TERM:SHELLS; do
        signal=${run%%:*} batch=${run#*:}.BAT
        "$kelvash" /C "$batch" </dev/null >"$work/out" 2>"$work/err" &
        shell=$!
        wait_until catching_interrupts "$shell"
        delay=$((RANDOM % 40))
        [ "$delay" -gt 0 ] && sleep "0.$(printf %02d "$delay")"
        kill -"$signal" "$shell"
        if ! wait_until not_alive "$shell"; then
            fail "SIG$signal after 0.$(printf %02d "$delay") s in $batch: the shell did not end"
            kill -KILL "$shell" 2>/dev/null
        fi
        wait "$shell" 2>/dev/null
        status=$?
        if [ "$signal" = INT ]; then
            [ "$status" = 130 ] || fail "SIGINT in $batch: exit code $status, not 130"
            cmp -s "$work/err" <(question "$batch") ||
                fail "SIGINT in $batch: standard error was: $(cat -A "$work/err")"
        fi
        pipe_files_removed "$signal" ||
            fail "SIG$signal in a batch file: pipe files are left: $(ls "$work")"
        wait_until no_kelvash_left || fail "SIG$signal in $batch: a copy of kelvash is left"
        rm -f "$work"/cmd*
    done
done

if [ "$failures" -gt 0 ]; then
    echo "$failures check(s) failed"
    exit 1
fi
echo "all signal checks passed"
