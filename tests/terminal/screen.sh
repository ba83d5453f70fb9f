#!/bin/bash
# The text screen on a real terminal (tmux): a program that draws into video memory and with
# the BIOS is shown in the alternate buffer with its colours and cursor; when it ends (also by
# Ctrl-C) the normal buffer comes back with what was there and what the program left; a
# SIGTERM leaves the terminal as it was; a smaller terminal shows the part around the cursor;
# MORE pages a file with LF line ends without a staircase and follows a resize, and COPY to
# CON shows such a file as lines.
# LZEXE's messages, written into video memory, are on the terminal once and in order.
# Arguments: the kelvash binary, the build directory (for the DOS test programs) and the folder
# of DOS programs by others.
set -u
kelvash=$(realpath -- "${1:?kelvash binary}")
build=${2:?build directory}
others=${3:?folder of DOS programs by others}
SESSION=screen
source "$(dirname -- "${BASH_SOURCE[0]}")/tmux_harness.bash"

mkdir -p "$work/c"
cp "$build/programs/VIDBOX.COM" "$build/programs/VIDSPIN.COM" "$build/programs/HELLOEXE.EXE" \
    "$others/video/LZEXE.EXE" "$work/c/"
for i in $(seq 1 30); do printf 'row %d\n' "$i"; done > "$work/c/LF.TXT"

t -f /dev/null new-session -d -s screen -x 80 -y 25 -c "$work/c" \
    "env PS1='$ ' bash --norc --noprofile" || { echo "FAIL: tmux would not start"; exit 1; }
t set-option -t screen -g status off >/dev/null
keys() { t send-keys -t screen "$@"; }
shown() { t display -p -t screen "$1"; }
# Waits (up to 5 s) until the tmux format $1 shows $2.
wait_format() {
    for _ in $(seq 100); do
        [ "$(shown "$1")" = "$2" ] && return 0
        sleep 0.05
    done
    echo "--- $1 is '$(shown "$1")', wanted '$2'"
    return 1
}
keys "stty -a > $work/stty-before; echo started-\$((6*7))" Enter
wait_for "started-42" || fail "the shell in tmux did not start"

# 1. Drawn in the alternate buffer: the box, the BIOS writes, the scrolled window, colours.
box_top="          ╔════════════════════════════╗"
box_title="          ║ Kelvash box                ║"
keys "clear; echo marker-before; $kelvash /C VIDBOX K; echo finished-\$((6*7))" Enter
wait_row 5 "$box_title" || fail "the box was not drawn"
[ "$(pane | sed -n 2p)" = "drawing" ] ||
    fail "the line-mode rows before the program took the screen"
wait_format '#{alternate_on}' 1 || fail "the screen is not in the alternate buffer"
[ "$(pane | sed -n 3p)" = "$box_top" ] || fail "the box's top row"
[ "$(pane | sed -n 9p)" = "          cells ok" ] || fail "cells read back or written with 09h"
[ "$(pane | sed -n 11,13p | tr '\n' /)" = "/two/three/" ] || fail "the window scrolled up and down"
[ "$(pane | sed -n 15p)" = "          scroll ok" ] || fail "the scroll check"
coloured=$(t capture-pane -p -e -t screen)
esc=$(printf '\033')
grep -q "${esc}\[93m${esc}\[44m╔" <<<"$coloured" || fail "the box is not yellow on blue"
grep -q "${esc}\[97m${esc}\[42mcells ok" <<<"$coloured" || fail "09h's text is not white on green"
[ "$(shown '#{cursor_x},#{cursor_y}')" = "0,16" ] || fail "the cursor is not below the box"

# 2. A key ends it: the normal buffer is back with its old rows, then what the program left.
keys " "
wait_for "finished-42" || fail "VIDBOX did not end on a key"
wait_format '#{alternate_on}' 0 || fail "the normal buffer did not come back"
[ "$(pane | sed -n 1p)" = "marker-before" ] || fail "the normal buffer lost its rows"
[ "$(pane | sed -n 2p)" = "drawing" ] && [ "$(pane | sed -n 3p)" = "$box_top" ] &&
    [ "$(pane | sed -n 5p)" = "$box_title" ] && [ "$(pane | sed -n 12p)" = "done" ] ||
    fail "what the program left is not below the old rows"
absent "          scroll bad" || fail "a check of VIDBOX failed"

# 3. Drawn while the program loops without calling anything; Ctrl-C ends it.
keys "clear; $kelvash /C VIDSPIN; echo stopped-\$((6*7))" Enter
wait_format '#{alternate_on}' 1 || fail "VIDSPIN's screen did not come up"
pane | grep -q "^spinning" || { sleep 1; pane | grep -q "^spinning"; } ||
    fail "video memory written in a loop was not drawn"
keys C-c
wait_for "stopped-42" || fail "Ctrl-C did not end VIDSPIN"
wait_format '#{alternate_on}' 0 || fail "the normal buffer did not come back after Ctrl-C"

# 4. SIGTERM: the terminal is as it was (normal buffer, settings).
keys "clear; sh -c 'echo \$\$ > $work/pid; exec $kelvash /C VIDSPIN'; echo killed-\$((6*7))" Enter
wait_format '#{alternate_on}' 1 || fail "VIDSPIN's screen did not come up for SIGTERM"
kill -TERM "$(cat "$work/pid")"
wait_for "killed-42" || fail "SIGTERM did not end kelvash"
wait_format '#{alternate_on}' 0 || fail "the normal buffer did not come back after SIGTERM"
keys "stty -a > $work/stty-after; echo compared-\$((6*7))" Enter
wait_for "compared-42" || fail "the shell did not take commands after SIGTERM"
cmp -s "$work/stty-before" "$work/stty-after" || fail "the terminal settings changed"

# 5. A terminal smaller than the program's 80x25 screen shows the part around the cursor.
keys "clear" Enter
t resize-window -t screen -x 40 -y 12
keys "$kelvash /C VIDBOX M K; echo small-\$((6*7))" Enter
wait_format '#{alternate_on}' 1 || fail "VIDBOX M did not come up at 40x12"
# The cursor is on row 16 of 25: rows 10-21 are shown.
wait_row 2 "two" || fail "the window around the cursor"
[ "$(pane | sed -n 5p)" = "          scroll ok" ] || fail "the rows around the cursor"
[ "$(shown '#{cursor_x},#{cursor_y}')" = "0,6" ] || fail "the cursor in the smaller window"
keys " "
wait_for "small-42" || fail "VIDBOX M did not end"

# 6. MORE: LF line ends are line ends on the terminal; the page size follows a resize.
keys "clear; $kelvash /C MORE LF.TXT; echo more-\$((6*7))" Enter
wait_for "-- More --" || fail "MORE did not stop after the first page"
[ "$(pane | sed -n 2p)" = "row 2" ] || fail "a LF line end made a staircase"
wait_row 11 "row 11" || fail "the first page of 11 rows"
t resize-window -t screen -x 40 -y 8
# Asking tmux makes it pass the new size to the terminal before the key that follows.
wait_format '#{pane_height}' 8 || fail "the window was not resized"
sleep 0.2
keys " "
wait_for "row 18" || fail "the second page"
absent "row 19" || fail "the second page did not take the new size of 8 rows"
keys C-c
wait_for "more-42" || fail "Ctrl-C did not end MORE"

# 7. COPY of a file with LF line ends to CON: lines, not a staircase.
keys "clear; $kelvash /C COPY LF.TXT CON; echo copied-\$((6*7))" Enter
wait_for "copied-42" || fail "COPY to CON did not end"
pane | grep -qx "row 30" || fail "COPY to CON did not show the last line at the left edge"
pane | grep -q "^ \+row" && fail "COPY to CON made a staircase"

# 8. LZEXE at the terminal: its messages once, in order, in the normal buffer afterwards.
t resize-window -t screen -x 80 -y 25
wait_format '#{pane_height}' 25 || fail "the window was not resized back"
keys "clear; $kelvash /C LZEXE HELLOEXE.EXE; echo packed-\$((6*7))" Enter
wait_for "packed-42" || fail "LZEXE did not end"
wait_format '#{alternate_on}' 0 || fail "LZEXE left the alternate buffer on"
lines=$(pane | grep -e "^LZEXE.EXE  Ver 0.91" -e "^Reading the Header" -e "^Compactor Finished" |
    cut -c1-9 | tr '\n' /)
[ "$lines" = "LZEXE.EXE/Reading t/Compactor/" ] || fail "LZEXE's messages: '$lines'"

finish "PASS"
