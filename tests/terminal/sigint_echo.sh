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
command -v tmux >/dev/null || { echo "FAIL: tmux is not installed"; exit 1; }

work=$(mktemp -d /tmp/kelvash-terminal-XXXXXX)
socket=kelvash-sigint-$$
t() { tmux -L "$socket" "$@"; }
cleanup() { t kill-server 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT
cp "$spin" "$work/SPIN.COM"

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# Waits (up to 5 s) until the pane shows a line that is exactly TEXT.
wait_for() {
    for _ in $(seq 100); do
        t capture-pane -p -t echo | sed 's/ *$//' | grep -qxF -- "$1" && return 0
        sleep 0.05
    done
    echo "--- pane:"; t capture-pane -p -t echo; echo "---"
    return 1
}

t -f /dev/null new-session -d -s echo -x 100 -y 30 "env PS1='$ ' bash --norc --noprofile" ||
    { echo "FAIL: tmux would not start"; exit 1; }
t set-option -t echo -g status off >/dev/null
t send-keys -t echo "cd $work; stty -a > before; echo ready-\$((6*7))" Enter
wait_for "ready-42" || fail "shell in tmux did not start"

t send-keys -t echo "clear; $kelvash /C SPIN.COM < /dev/null; stty -a > after; echo end-\$((6*7))" Enter
wait_for "spinning" || fail "SPIN.COM did not start"
t send-keys -t echo C-c
wait_for "end-42" || fail "Ctrl-C did not end the program"
pane=$(t capture-pane -p -t echo | sed 's/ *$//')
grep -qxF -- "^C" <<<"$pane" || fail "no line of exactly one ^C: $(grep -F '^C' <<<"$pane")"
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
pane=$(t capture-pane -p -t echo | sed 's/ *$//')
grep -qxF -- "^C" <<<"$pane" || fail "no line of exactly one ^C at the prompt: $(grep -F '^C' <<<"$pane")"
cmp -s "$work/before" "$work/after2" || fail "terminal settings changed: $(diff "$work/before" "$work/after2")"

[ "$failures" -eq 0 ] && echo "PASS"
exit $((failures > 0))
