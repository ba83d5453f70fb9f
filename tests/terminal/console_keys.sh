#!/bin/bash
# The console on a real terminal (tmux): keys sent as a terminal sends them arrive as BIOS key
# codes, UTF-8 arrives in the code page, the terminal is back in its own mode after the program
# ends and after a SIGTERM, and byte C9h on CON shows as a box corner while a pipe gets C9h.
# Arguments: the kelvash binary (unused here) and the build directory holding keyprobe.
set -u
build=${2:?build directory}
probe=$build/keyprobe
[ -x "$probe" ] || { echo "FAIL: $probe not built"; exit 1; }
SESSION=probe
source "$(dirname -- "${BASH_SOURCE[0]}")/tmux_harness.bash"

# Runs a command in the pane's shell and waits for its marker.
run_in_pane() {
    t send-keys -t probe "$1; echo done-\$((6*7))-$2" Enter
    wait_for "done-42-$2"
}

t -f /dev/null new-session -d -s probe -x 100 -y 30 "env PS1='$ ' bash --norc --noprofile" ||
    { echo "FAIL: tmux would not start"; exit 1; }
t set-option -t probe -g status off >/dev/null
run_in_pane "stty -a > $work/stty-before" start || fail "shell in tmux did not start"

# 1. Keys.
t send-keys -t probe "clear; $probe" Enter
wait_for "ready (terminal)" || fail "keyprobe did not start on the terminal"
send_and_expect() {   # tmux key name(s), expected code (each code once in this run)
    t send-keys -t probe "${@:1:$#-1}"
    wait_for "key ${!#}" || fail "key ${*:1:$#-1} did not give ${!#}"
}
send_and_expect Up 328
send_and_expect F1 315
send_and_expect DC 339
send_and_expect Home 327
send_and_expect End 335
send_and_expect Left 331
send_and_expect PageDown 337
send_and_expect F12 390
send_and_expect C-Left 371
send_and_expect -l "é" 130
send_and_expect -l "x" 120
send_and_expect C-c 3
t send-keys -t probe Escape
wait_for "key 27" || fail "a lone Esc did not arrive as 27"
t send-keys -t probe q
wait_for "key 113" || fail "q did not end keyprobe"
run_in_pane "stty -a > $work/stty-after" ended || fail "shell prompt did not come back"
if ! diff -q "$work/stty-before" "$work/stty-after" >/dev/null; then
    fail "terminal settings differ after keyprobe ended"
    diff "$work/stty-before" "$work/stty-after"
fi
grep -q -- " icanon" "$work/stty-after" && grep -q -- " echo " "$work/stty-after" ||
    fail "icanon/echo not restored"

# 2. SIGTERM while waiting for a key.
rm -f "$work/pid"
t send-keys -t probe "clear; $probe --pid-file $work/pid" Enter
wait_for "ready (terminal)" || fail "keyprobe did not start for the SIGTERM check"
for _ in $(seq 100); do [ -s "$work/pid" ] && break; sleep 0.05; done
kill -TERM "$(cat "$work/pid")" 2>/dev/null || fail "no keyprobe process to terminate"
run_in_pane "stty -a > $work/stty-term" terminated || fail "shell prompt did not come back after SIGTERM"
diff -q "$work/stty-before" "$work/stty-term" >/dev/null ||
    fail "terminal settings not restored after SIGTERM"

# 3. C9h on CON: a box corner on the terminal, the byte itself through a pipe.
t send-keys -t probe "clear; $probe --write 41 C9 CD BB 42" Enter
wait_for "A╔═╗B" || fail "C9h CDh BBh did not show as box drawing on the terminal"
piped=$("$probe" --write C9 </dev/null | od -An -tx1 | tr -d ' \n')
[ "$piped" = "c90d0a" ] || fail "a pipe received '$piped' instead of c9 0d 0a"
piped=$(t send-keys -t probe "$probe --write C9 | od -An -tx1 > $work/piped" Enter;
        for _ in $(seq 100); do [ -s "$work/piped" ] && break; sleep 0.05; done;
        tr -d ' \n' < "$work/piped")
[ "$piped" = "c90d0a" ] || fail "a pipe from a program on the terminal received '$piped'"

finish "all terminal checks passed"
