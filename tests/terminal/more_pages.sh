#!/bin/bash
# MORE on a real terminal (tmux, 80x12): a page of rows-1 lines, then "-- More --" waits for
# a key; any key shows the next page, Ctrl-C stops. Arguments: the kelvash binary, the build
# directory (unused).
set -u
kelvash=${1:?kelvash binary}
SESSION=more
source "$(dirname -- "${BASH_SOURCE[0]}")/tmux_harness.bash"

mkdir -p "$work/c"
for i in $(seq 1 30); do printf 'line %d\r\n' "$i"; done > "$work/c/LINES.TXT"

t -f /dev/null new-session -d -s more -x 80 -y 12 -c "$work/c" \
    "env PS1='$ ' bash --norc --noprofile" || { echo "FAIL: tmux would not start"; exit 1; }
t set-option -t more -g status off >/dev/null
t send-keys -t more "clear; $kelvash /C MORE LINES.TXT; echo finished-\$((6*7))" Enter

# 12 rows: 11 lines, then the prompt.
wait_for "-- More --" || fail "no prompt after the first page"
wait_for "line 11" || fail "the first page did not reach line 11"
absent "line 12" || fail "line 12 was shown before a key"

t send-keys -t more " "
wait_for "line 22" || fail "a key did not show the second page"
absent "line 23" || fail "the second page ran past line 22"

t send-keys -t more C-c
wait_for "finished-42" || fail "Ctrl-C did not end MORE"
absent "line 30" || fail "lines after Ctrl-C were shown"

finish "PASS"
