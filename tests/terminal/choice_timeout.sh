#!/bin/bash
# CHOICE on a real terminal (tmux): a key typed is taken at once, and with /T and no key the
# default is chosen once the time is up. Arguments: the kelvash binary, the build directory
# (unused).
set -u
kelvash=${1:?kelvash binary}
SESSION=choice
source "$(dirname -- "${BASH_SOURCE[0]}")/tmux_harness.bash"

mkdir -p "$work/c"
t -f /dev/null new-session -d -s choice -x 80 -y 12 -c "$work/c" \
    "env PS1='$ ' bash --norc --noprofile" || { echo "FAIL: tmux would not start"; exit 1; }
t set-option -t choice -g status off >/dev/null

t send-keys -t choice "clear; $kelvash --exit-errorlevel /C CHOICE /C:abc Pick; echo level-\$?" Enter
wait_for "Pick [A,B,C]?" || fail "no prompt"
t send-keys -t choice "x"
t send-keys -t choice "b"
wait_for "level-2" || fail "the key b did not give 2"

t send-keys -t choice "clear; $kelvash --exit-errorlevel /C CHOICE /C:abc /T:c,1 Wait; echo waited-\$?" Enter
wait_for "Wait [A,B,C]?C" || fail "the time-out did not choose C"
wait_for "waited-3" || fail "the time-out default did not give 3"

finish "PASS"
