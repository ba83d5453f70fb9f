#!/usr/bin/env bash
# The shell's own speed beside the host's tools: each row runs a Kelvash command and its host
# counterpart in alternation and prints both medians, their ratio and both peak resident sizes.
# Usage: shell_speed.sh BUILD_DIR [quick]   (quick: fewer rounds and no 100 MB / 100k rows)
set -euo pipefail
build=$(cd "${1:?build directory}" && pwd)
quick=${2:-}
kelvash="$build/kelvash"
alternate="$build/alternate_runs"
work=$(mktemp -d /tmp/kelvash-bench-speed-XXXXXX)
trap 'rm -rf "$work"' EXIT
export LC_ALL=C
cd "$work"

rounds() { if [ -n "$quick" ]; then echo "$2"; else echo "$1"; fi; }

# DOS text of about $2 MB: lines of 24 random letters with CR LF.
make_text() {
    awk -v lines="$(( $2 * 1000000 / 26 ))" 'BEGIN {
        srand(7);
        for (i = 0; i < lines; ++i) {
            line = "";
            for (j = 0; j < 24; ++j) line = line sprintf("%c", 97 + int(rand() * 26));
            printf "%s\r\n", line;
        }
    }' > "$1"
}

echo "-- start-up and batch lines"
"$alternate" "$(rounds 300 50)" '/C REM  vs  sh -c :' "$kelvash" /C REM --vs sh -c :

awk 'BEGIN {
    for (i = 0; i < 25000; ++i) {
        printf "SET X=value%d\r\n", i;
        printf "IF \"%%X%%\"==\"value\" ECHO never\r\n";
        printf "ECHO line %d > NUL\r\n", i;
        printf "REM a remark\r\n";
    }
}' > LINES.BAT
awk 'BEGIN {
    for (i = 0; i < 25000; ++i) {
        printf "X=value%d\n", i;
        printf "if [ \"$X\" = \"value\" ]; then echo never; fi\n";
        printf "echo line %d > /dev/null\n", i;
        printf ": a remark\n";
    }
}' > lines.sh
"$alternate" "$(rounds 5 2)" '100,000-line batch file  vs  dash' "$kelvash" /C LINES.BAT \
    --vs dash lines.sh

echo "-- pipes and filters"
make_text BIG10.TXT 10
"$alternate" "$(rounds 5 2)" 'SORT<10MB | FIND | FIND /C  vs  sort|grep|grep -c' \
    "$kelvash" /C 'SORT < BIG10.TXT | FIND "x" | FIND /C "y"' \
    --vs sh -c 'sort < BIG10.TXT | grep x | grep -c y'
sizes="1 10 100"
[ -n "$quick" ] && sizes="1 10"
for mb in $sizes; do
    [ -f "BIG$mb.TXT" ] || make_text "BIG$mb.TXT" "$mb"
    "$alternate" "$(rounds 5 2)" "TYPE f | SORT > o  vs  cat f | sort > o, $mb MB" \
        "$kelvash" /C "TYPE BIG$mb.TXT | SORT > OUT.TXT" \
        --vs sh -c "cat BIG$mb.TXT | sort > out.txt"
done
make_text FIND10.TXT 10
# Both write what they find to a file: grep given /dev/null for its output stops at the first
# match, as -q does.
"$alternate" "$(rounds 5 2)" 'FIND "x" 10 MB > f  vs  grep x > f' \
    "$kelvash" /C 'FIND "x" FIND10.TXT > FOUND.TXT' --vs sh -c 'grep x FIND10.TXT > grep.txt'
"$alternate" "$(rounds 5 2)" 'MORE < 10 MB  vs  cat' \
    "$kelvash" /C 'MORE < FIND10.TXT' --vs cat FIND10.TXT
# TYPE to the host's standard output, with the number of host writes it makes.
head -c 2600000 BIG10.TXT > TYPE.TXT
"$alternate" "$(rounds 20 5)" 'TYPE 2.6 MB  vs  cat' "$kelvash" /C TYPE TYPE.TXT \
    --vs cat TYPE.TXT
if command -v strace > /dev/null; then
    writes=$(strace -f -c -e trace=write "$kelvash" /C TYPE TYPE.TXT 2>&1 > /dev/null |
             awk '$NF == "write" { print $4 }')
    echo "TYPE 2.6 MB: ${writes:-0} host writes"
fi

echo "-- directories and names"
counts="1000 10000 100000"
[ -n "$quick" ] && counts="1000 10000"
for count in $counts; do
    mkdir "dir$count"
    (cd "dir$count" && seq -f 'F%07g.TXT' 1 "$count" | xargs touch)
    (cd "dir$count" && "$alternate" "$(rounds 10 3)" "DIR of $count files  vs  ls -l" \
        "$kelvash" /C DIR --vs ls -l)
done
mkdir long short
(cd long && seq -f 'a long host file name %05g.text' 1 10000 | tr '\n' '\0' | xargs -0 touch)
(cd short && seq -f 'N%07g.TXT' 1 10000 | xargs touch)
"$alternate" "$(rounds 10 3)" 'first lookup: 10,000 long  vs  8.3 names' \
    "$kelvash" /C 'IF EXIST LONG\NOSUCH.TXT REM' --vs "$kelvash" /C 'IF EXIST SHORT\NOSUCH.TXT REM'

echo "-- programs"
printf '\xb4\x4c\xcd\x21' > TINY.COM   # mov ah, 4Ch; int 21h
"$alternate" "$(rounds 200 30)" 'tiny .COM  vs  /C REM' "$kelvash" /C TINY.COM \
    --vs "$kelvash" /C REM
"$alternate" 3 'resident size: /C REM  vs  a program run' "$kelvash" /C REM \
    --vs "$kelvash" /C TINY.COM
"$alternate" 3 'resident size: sh -c :  vs  /C REM' sh -c : --vs "$kelvash" /C REM
