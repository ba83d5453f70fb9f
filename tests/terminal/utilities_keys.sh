#!/bin/bash
# The utilities' keys on a real terminal (tmux): CHOICE takes a key at once and with /T and no
# key the default once the time is up; Ctrl-C at an XCOPY question ends it with exit code 2.
# Arguments: the kelvash binary, the build directory (unused).
set -u
kelvash=${1:?kelvash binary}
SESSION=utilities
source "$(dirname -- "${BASH_SOURCE[0]}")/tmux_harness.bash"

mkdir -p "$work/c"
printf 'a\r\n' > "$work/c/A.TXT"
t -f /dev/null new-session -d -s utilities -x 80 -y 12 -c "$work/c" \
    "env PS1='$ ' bash --norc --noprofile" || { echo "FAIL: tmux would not start"; exit 1; }
t set-option -t utilities -g status off >/dev/null

t send-keys -t utilities "clear; $kelvash --exit-errorlevel /C CHOICE /C:abc Pick; echo level-\$?" Enter
wait_for "Pick [A,B,C]?" || fail "no prompt"
t send-keys -t utilities "x"
t send-keys -t utilities "b"
wait_for "level-2" || fail "the key b did not give 2"

t send-keys -t utilities "clear; $kelvash --exit-errorlevel /C CHOICE /C:abc /T:c,1 Wait; echo waited-\$?" Enter
wait_for "Wait [A,B,C]?C" || fail "the time-out did not choose C"
wait_for "waited-3" || fail "the time-out default did not give 3"

t send-keys -t utilities "clear; $kelvash --exit-errorlevel /C XCOPY A.TXT 'OUT\\' /P; echo copy-\$?" Enter
wait_for "A.TXT (Y/N)?" || fail "no XCOPY question"
t send-keys -t utilities C-c
wait_for "copy-2" || fail "Ctrl-C at the question did not give exit code 2"

finish "PASS"
