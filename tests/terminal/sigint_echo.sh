#!/bin/bash
# Ctrl-C typed at a terminal ends a program that loops without calling DOS: with the keys
# from the terminal (raw mode) and with standard input redirected. It shows once as "^C", not
# twice (the terminal's own echo and the console's), and the terminal's settings are as before
# once the shell has ended.
# Arguments: the kelvash binary and the build directory holding programs/SPIN.COM.
set -u
kelvash=${1:?kelvash binary}
build=${2:?build directory}
spin=$build/programs/SPIN.COM
[ -x "$kelvash" ] || { echo "FAIL: $kelvash not built"; exit 1; }
kelvash=$(realpath "$kelvash")
[ -f "$spin" ] || { echo "FAIL: $spin not built"; exit 1; }
SESSION=echo
source "$(dirname -- "${BASH_SOURCE[0]}")/tmux_harness.bash"
cp "$spin" "$work/SPIN.COM"

t -f /dev/null new-session -d -s echo -x 100 -y 30 "env PS1='$ ' bash --norc --noprofile" ||
    { echo "FAIL: tmux would not start"; exit 1; }
t set-option -t echo -g status off >/dev/null
t send-keys -t echo "cd $work; stty -a > before; echo ready-\$((6*7))" Enter
wait_for "ready-42" || fail "shell in tmux did not start"

t send-keys -t echo "clear; $kelvash /C SPIN.COM < /dev/null; stty -a > after; echo end-\$((6*7))" Enter
wait_for "spinning" || fail "SPIN.COM did not start"
t send-keys -t echo C-c
wait_for "end-42" || fail "Ctrl-C did not end the program"
grep -qxF -- "^C" <<<"$(pane)" || fail "no line of exactly one ^C: $(pane | grep -F '^C')"
cmp -s "$work/before" "$work/after" || fail "terminal settings changed: $(diff "$work/before" "$work/after")"

# The interactive shell, keys from the terminal: Ctrl-C still reaches the looping program.
t send-keys -t echo "clear; $kelvash; stty -a > after2; echo end-\$((6*7))-2" Enter
wait_for "C:\\>" || fail "the interactive shell did not start"
t send-keys -t echo "SPIN" Enter
wait_for "spinning" || fail "SPIN.COM did not start from the prompt"
t send-keys -t echo C-c
wait_for "C:\\>" || fail "Ctrl-C from the terminal did not end the program"
t send-keys -t echo " EXIT" Enter
wait_for "end-42-2" || fail "the shell did not end"
grep -qxF -- "^C" <<<"$(pane)" || fail "no line of exactly one ^C at the prompt: $(pane | grep -F '^C')"
cmp -s "$work/before" "$work/after2" || fail "terminal settings changed: $(diff "$work/before" "$work/after2")"

finish "all Ctrl-C checks passed"
