#!/bin/bash
# The command-line editor on a real terminal (tmux, 40 columns by 12 rows): cursor keys, insert
# and overstrike, Del, Home and End, history recall, the F1/F3/F5 template, Esc and Ctrl-C,
# Tab completion and the Tab Tab listing, lines that wrap at the right edge and scroll at the
# bottom. Each check sends keys and compares rows of the pane.
# Arguments: the kelvash binary and the build directory (unused here).
set -u
kelvash=$(realpath -- "${1:?kelvash binary}")
[ -x "$kelvash" ] || { echo "FAIL: $kelvash not built"; exit 1; }
SESSION=editor
source "$(dirname -- "${BASH_SOURCE[0]}")/tmux_harness.bash"

keys() { t send-keys -t editor "$@"; }
text() { t send-keys -t editor -l -- "$1"; }
# Esc, then a wait until the line on ROW is empty: a key sent right after a lone Esc would
# make an escape sequence of it.
escape() {
    keys Escape
    wait_row "$1" 'C:\>' || fail "Esc did not clear row $1"
}
# A fresh screen: CLS, its empty line, the prompt on row 2.
fresh() {
    text "CLS"; keys Enter
    wait_row 2 'C:\>' || fail "CLS did not bring the prompt to the top"
}

mkdir -p "$work/c/wren"
printf 'readme text\r\n' > "$work/c/readme.txt"
printf 'one\r\n' > "$work/c/ab1.txt"
printf 'two\r\n' > "$work/c/ab2.txt"

t -f /dev/null new-session -d -s editor -x 40 -y 12 \
    "cd '$work/c' && '$kelvash' --freeze-clock; echo kelvash-ended; sleep 60" ||
    { echo "FAIL: tmux would not start"; exit 1; }
t set-option -t editor -g status off >/dev/null
wait_for 'C:\>' || { fail "no prompt"; exit 1; }
fresh

# Cursor keys and insertion: the typed character goes in at the cursor.
text "ECHO wrld"; keys Left Left Left; text "o"
wait_row 2 'C:\>ECHO world' || fail "insert after Left"
keys Home; text " "
wait_row 2 'C:\> ECHO world' || fail "insert after Home"
keys Enter
wait_for 'world' || fail "the edited line did not run"

# Overstrike after Ins, back to insert after a second Ins; Del and End.
fresh
text "ECHO abcd"; keys Left Left Left Left IC; text "xy"; keys IC; text "-"
wait_row 2 'C:\>ECHO xy-cd' || fail "overstrike then insert"
keys Home Right Right Right Right Right DC DC
wait_row 2 'C:\>ECHO -cd' || fail "Del inside the line"
keys End; text "!"; keys Enter
wait_for '-cd!' || fail "End then typing"

# Backspace inside the line closes the gap.
fresh
text "ECHO abXc"; keys Left BSpace
wait_row 2 'C:\>ECHO abc' || fail "Backspace inside the line"
keys Enter
wait_for 'abc' || fail "the line after Backspace"

# History: Up recalls newest first, Down goes back, past the newest is an empty line.
fresh
text "ECHO first"; keys Enter
text "ECHO second"; keys Enter
fresh
keys Up
wait_row 2 'C:\>CLS' || fail "Up: newest entry"
keys Up Up
wait_row 2 'C:\>ECHO first' || fail "Up Up Up: third newest"
keys Down
wait_row 2 'C:\>ECHO second' || fail "Down"
keys Down Down
wait_row 2 'C:\>' || fail "Down past the newest gives an empty line"

# The template: F3 completes from the newest line, F1 copies one character, F5 starts over.
fresh
text "ECHO tpl"; keys Enter
text "EC"; keys F3
wait_row 5 'C:\>ECHO tpl' || fail "F3 after EC"
escape 5
keys F1 F1 F1
wait_row 5 'C:\>ECH' || fail "F1 F1 F1"
keys Right F3 F5
wait_row 5 'C:\>@' || fail "F5 marks the line with @"
keys F3
wait_row 6 '    ECHO tpl' || fail "F3 after F5 on the new row"
keys Enter
wait_for 'tpl' || fail "the line from F5 and F3"

# Esc and Ctrl-C clear the line (the prompt stays).
fresh
text "ECHO junk"; wait_row 2 'C:\>ECHO junk'
escape 2
text "ECHO more"; keys C-c
wait_row 2 'C:\>' || fail "Ctrl-C did not clear the line"
text "ECHO kept"; keys Enter
wait_for 'kept' || fail "typing after Ctrl-C"

# Tab completes the last word; Tab Tab lists, then shows prompt and line again.
fresh
text "TYPE rea"; keys Tab
wait_row 2 'C:\>TYPE readme.txt' || fail "Tab with one match"
keys Enter
wait_for 'readme text' || fail "the completed line"
fresh
text "TYPE ab"; keys Tab
wait_row 2 'C:\>TYPE ab' || fail "Tab with two matches"
keys Tab
wait_row 3 'AB1.TXT       AB2.TXT' || fail "Tab Tab listing"
wait_row 4 'C:\>TYPE ab' || fail "prompt and line after the listing"
text "2"; keys Tab Enter
wait_for 'two' || fail "completion after the listing"
fresh
text "DIR w"; keys Tab
wait_row 2 'C:\>DIR wren\' || fail "Tab on a directory adds a backslash"
escape 2

# Wrapping: Backspace in column 1 takes the last character of the row above.
fresh
text "ECHO $(printf 'a%.0s' $(seq 31))"
wait_row 2 "C:\\>ECHO $(printf 'a%.0s' $(seq 31))" || fail "a full first row"
keys BSpace; text "Z"
wait_row 2 "C:\\>ECHO $(printf 'a%.0s' $(seq 30))Z" || fail "Backspace at column 1 of a wrapped line"
text "tail"
wait_row 3 'tail' || fail "typing on into the second row"
keys Left Left Left Left Left; text "Y"
wait_row 2 "C:\\>ECHO $(printf 'a%.0s' $(seq 30))Y" || fail "insert before the wrap"
wait_row 3 'Ztail' || fail "the second row after an insert before the wrap"
escape 2

# Scrolling: a line that runs off the last row moves the start of the line up with the screen;
# Home and insertion still land on it.
fresh
for _ in $(seq 10); do keys Enter; done
wait_row 12 'C:\>' || fail "the prompt on the last row"
long="ECHO $(printf 'b%.0s' $(seq 34))"
text "$long"
wait_row 11 "C:\\>${long:0:36}" || fail "the wrapped line after the scroll"
wait_row 12 "${long:36}" || fail "the wrapped line's second row"
keys Home; text " "
wait_row 11 "C:\\> ${long:0:35}" || fail "Home after the scroll"
wait_row 12 "${long:35}" || fail "the second row after insertion at Home"
keys End; text "c"
wait_row 12 "${long:35}c" || fail "End after the scroll"
keys Enter
wait_for "$(printf 'b%.0s' $(seq 34))c" || fail "the scrolled line did not run"

text "EXIT"; keys Enter
wait_for 'kelvash-ended' || fail "EXIT did not end the shell"

finish "all line editor checks passed"
