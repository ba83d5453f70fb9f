#!/bin/bash
# EDIT on a real terminal (tmux, 80x25): opens a file, takes typed text (a code page character
# among it), saves through the File menu with CR LF line ends kept, finds text, scrolls a long
# line sideways, and on Exit gives the terminal back as it was. Arguments: the kelvash binary,
# the build directory (unused).
set -u
kelvash=${1:?kelvash binary}
SESSION=edit
source "$(dirname -- "${BASH_SOURCE[0]}")/tmux_harness.bash"

mkdir -p "$work/c"
printf 'first line\r\nsecond line\r\n' > "$work/c/T.TXT"
long=$(printf 'x%.0s' $(seq 1 100))
printf 'top\r\n%sEND\r\n' "$long" > "$work/c/LONG.TXT"

t -f /dev/null new-session -d -s edit -x 80 -y 25 -c "$work/c" \
    "env LANG=C.UTF-8 PS1='$ ' bash --norc --noprofile" || { echo "FAIL: tmux would not start"; exit 1; }
t set-option -t edit -g status off >/dev/null
t send-keys -t edit "clear; echo before-edit; $kelvash /C EDIT T.TXT; echo edit-\$?" Enter

wait_for "second line" || fail "the file was not shown"
wait_row 1 "  File  Edit  Search  Help" || fail "no menu bar"
t send-keys -t edit End
t send-keys -t edit -l " and more"
t send-keys -t edit Down Home
t send-keys -t edit -l "é"
wait_for "first line and more" || fail "typed text not shown"
t send-keys -t edit Escape f
wait_row 5 " │ Save       │" || fail "the File menu did not open"
t send-keys -t edit s
wait_row 25 " Saved T.TXT                                                 Line:    2 Col:  2" \
    || fail "no word of the save"
[ "$(od -An -c "$work/c/T.TXT" | tr -s ' ')" = "$(printf 'first line and more\r\n\202second line\r\n' | od -An -c | tr -s ' ')" ] \
    || fail "the saved bytes differ: $(od -c "$work/c/T.TXT")"

t send-keys -t edit Escape s
t send-keys -t edit f
t send-keys -t edit -l "line"
t send-keys -t edit Enter
wait_row 25 " F1=Help  Alt+F/E/S/H or F10=Menus  F8=Mark                  Line:    2 Col: 13" \
    || fail "Find did not reach the next place"

t send-keys -t edit Escape f
t send-keys -t edit o
t send-keys -t edit -l "LONG.TXT"
t send-keys -t edit Enter
wait_for "top" || fail "Open did not show the other file"
t send-keys -t edit Down End
wait_row 4 "$(printf 'x%.0s' $(seq 1 76))END" || fail "the long line did not scroll sideways"

t send-keys -t edit Escape f
t send-keys -t edit x
wait_for "edit-0" || fail "Exit did not end EDIT"
wait_row 1 "before-edit" || fail "the terminal was not given back as it was"
absent "  File  Edit  Search  Help" || fail "the editor was left on the screen"

finish "PASS"
