#!/bin/bash
# A Ctrl-C that arrives in one burst with keys typed before and after it (a paste, a slow link)
# acts in its place: the keys before it make a line that it cancels, the keys after it a line of
# their own, and none is lost. And a program that loops is still ended by Ctrl-C.
# Arguments: the kelvash binary and the build directory holding programs/SPIN.COM.
set -u
kelvash=${1:?kelvash binary}
build=${2:?build directory}
[ -x "$kelvash" ] || { echo "FAIL: $kelvash not built"; exit 1; }
kelvash=$(realpath "$kelvash")
SESSION=order
source "$(dirname -- "${BASH_SOURCE[0]}")/tmux_harness.bash"
cp "$build/programs/SPIN.COM" "$work/SPIN.COM"

t -f /dev/null new-session -d -s order -x 100 -y 30 "env PS1='$ ' bash --norc --noprofile" ||
    { echo "FAIL: tmux would not start"; exit 1; }
t set-option -t order -g status off >/dev/null
t send-keys -t order "cd $work; clear; $kelvash; echo end-\$((6*7))" Enter
wait_for "C:\\>" || fail "the interactive shell did not start"

t send-keys -t order "type nosuch" C-c "echo in-order" Enter
wait_for "in-order" || fail "the line after the Ctrl-C did not run on its own"
absent "File not found. - 'nosuchecho'" || fail "the Ctrl-C came before the keys typed ahead of it"

t send-keys -t order "SPIN" Enter
wait_for "spinning" || fail "SPIN.COM did not start"
t send-keys -t order C-c
t send-keys -t order "echo after-spin" Enter
wait_for "after-spin" || fail "Ctrl-C did not end the looping program"
t send-keys -t order "EXIT" Enter
wait_for "end-42" || fail "the shell did not end"
finish "Ctrl-C keeps its place among the keys"
