#!/usr/bin/env bash
# A three-stage pipe over a 10 MB file through the shell's temporary pipe files and the SORT
# and FIND filters, beside the same pipe of host tools in the same run. Prints both times.
# Usage: pipes.sh BUILD_DIR
set -euo pipefail
build=$(cd "${1:?build directory}" && pwd)
kelvash="$build/kelvash"
work=$(mktemp -d /tmp/kelvash-bench-pipes-XXXXXX)
trap 'rm -rf "$work"' EXIT

# About 10 MB of DOS text: 400 000 lines of 26 bytes with CR LF, varied so that both
# searches keep a part of them.
awk 'BEGIN {
    srand(7);
    for (i = 0; i < 400000; ++i) {
        line = "";
        for (j = 0; j < 24; ++j) line = line sprintf("%c", 97 + int(rand() * 26));
        printf "%s\r\n", line;
    }
}' > "$work/big.txt"
size=$(stat -c %s "$work/big.txt")

seconds() { date +%s.%N; }
elapsed() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", b - a }'; }

cd "$work"
start=$(seconds)
shell_count=$("$kelvash" /C 'SORT < BIG.TXT | FIND "x" | FIND /C "y"' | tr -d '\r' | head -n 1)
middle=$(seconds)
host_count=$(LC_ALL=C sort big.txt | grep x | grep -c y)
end=$(seconds)

printf 'input: %d bytes, %d lines\n' "$size" 400000
printf 'kelvash: SORT < BIG.TXT | FIND "x" | FIND /C "y"   %s s   count %s\n' \
    "$(elapsed "$start" "$middle")" "$shell_count"
printf 'host:    sort big.txt | grep x | grep -c y          %s s   count %s\n' \
    "$(elapsed "$middle" "$end")" "$host_count"
