#!/bin/bash
# Drawing at a terminal: VIDFILL rewrites the whole screen 1,000 times (straight into video
# memory, and with B through INT 10h 09h a row at a time) in a tmux pane, beside the same run
# with its output sent to /dev/null. Prints the best of five wall times of each and the ratio.
# Argument: the build directory.
set -u
build=$(realpath -- "${1:?build directory}")
kelvash=$build/kelvash
command -v tmux >/dev/null || { echo "tmux is not installed: skipped"; exit 0; }
work=$(mktemp -d /tmp/kelvash-bench-screen-XXXXXX)
socket=kelvash-bench-$$
t() { tmux -L "$socket" "$@"; }
trap 't kill-server 2>/dev/null; rm -rf "$work"' EXIT
cp "$build/programs/VIDFILL.COM" "$work/"
cd "$work"

t -f /dev/null new-session -d -s bench -x 80 -y 25 -c "$work" "bash --norc --noprofile" || exit 1
t set-option -t bench -g status off >/dev/null

now() { date +%s.%N; }
# The wall time of one run in the pane: the pane's shell writes it to a file when done.
in_pane() {
    rm -f "$work/time"
    t send-keys -t bench "clear; s=\$(date +%s.%N); $kelvash /C VIDFILL $1; e=\$(date +%s.%N); awk \"BEGIN { print \$e - \$s }\" > $work/time.part; mv $work/time.part $work/time" Enter
    for _ in $(seq 600); do
        [ -f "$work/time" ] && { cat "$work/time"; return; }
        sleep 0.05
    done
    echo 0
}
to_null() {
    local s e
    s=$(now)
    "$kelvash" /C VIDFILL $1 > /dev/null
    e=$(now)
    awk "BEGIN { print $e - $s }"
}
best() { sort -g | head -1; }

for how in "" "B"; do
    terminal=() null=()
    for _ in 1 2 3 4 5; do
        terminal+=("$(in_pane "$how")")
        null+=("$(to_null "$how")")
    done
    at_terminal=$(printf '%s\n' "${terminal[@]}" | best)
    at_null=$(printf '%s\n' "${null[@]}" | best)
    label=${how:+"through INT 10h 09h"}
    printf '1000 screens %-22s terminal %.3f s   /dev/null %.3f s   ratio %.2f\n' \
        "${label:-into video memory}" "$at_terminal" "$at_null" "$(awk "BEGIN { print $at_terminal / $at_null }")"
done
