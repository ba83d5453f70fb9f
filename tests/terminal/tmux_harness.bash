# What the terminal tests share (sourced, not a test itself): a private tmux server, a scratch
# folder removed at the end, failure counting, and waits on the rows of the pane.
# The sourcing script sets SESSION, the name of its tmux session, first.
command -v tmux >/dev/null || { echo "FAIL: tmux is not installed"; exit 1; }

work=$(mktemp -d "/tmp/kelvash-$SESSION-XXXXXX")
socket=kelvash-$SESSION-$$
t() { tmux -L "$socket" "$@"; }
cleanup() { t kill-server 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# The rows of the pane without their trailing blanks.
pane() { t capture-pane -p -t "$SESSION" | sed 's/ *$//'; }
# Waits (up to 5 s) until the pane shows a row that is exactly TEXT.
wait_for() {
    for _ in $(seq 100); do
        pane | grep -qxF -- "$1" && return 0
        sleep 0.05
    done
    echo "--- pane (wanted '$1'):"; pane; echo "---"
    return 1
}
# Waits (up to 5 s) until row N (1 = top) is exactly TEXT.
wait_row() {
    for _ in $(seq 100); do
        [ "$(pane | sed -n "$1p")" = "$2" ] && return 0
        sleep 0.05
    done
    echo "--- pane (wanted row $1 '$2'):"; pane; echo "---"
    return 1
}
# True when no row of the pane is exactly TEXT.
absent() { ! pane | grep -qxF -- "$1"; }

# Ends the test: the count of failed checks and status 1, or MESSAGE and status 0.
finish() {
    if [ "$failures" -gt 0 ]; then
        echo "$failures check(s) failed"
        exit 1
    fi
    echo "$1"
    exit 0
}
