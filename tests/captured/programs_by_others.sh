#!/bin/bash
# Real programs by others with their output captured (host standard output a file): LZEXE
# writes its messages into video memory, PKUNZIP through INT 29h beside its handle writes.
# Each message must be in the file once, in order, and nothing on standard error. Lines
# that depend on the machine's speed are not compared. Arguments: the kelvash binary, the
# build directory (for HELLOEXE.EXE), the folder of the programs by others.
set -u
kelvash=$(realpath -- "${1:?kelvash binary}")
build=$(realpath -- "${2:?build directory}")
others=${3:?folder of DOS programs by others}
[ -d "$others" ] || { echo "FAIL: $others is missing"; exit 1; }
work=$(mktemp -d /tmp/kelvash-captured-XXXXXX)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# Each fragment must start a line, once, after the one before it.
in_order() {   # file, fragments...
    local file=$1 at=0 line
    shift
    for fragment in "$@"; do
        local found
        found=$(tr -d '\r' < "$file" | grep -anF -- "$fragment" | cut -d: -f1)
        [ "$(wc -w <<<"$found")" -eq 1 ] || { fail "'$fragment' is not in the output once"; return; }
        [ "$found" -gt "$at" ] || { fail "'$fragment' is out of order"; return; }
        at=$found
    done
}

cd "$work"
cp "$others/video/LZEXE.EXE" "$others/console/PKZIP.EXE" "$others/console/PKUNZIP.EXE" .
cp "$build/programs/HELLOEXE.EXE" .
printf 'hello\r\n' > A.TXT

"$kelvash" /C LZEXE HELLOEXE.EXE > lzexe.log 2> lzexe.err
in_order lzexe.log "LZEXE.EXE  Ver 0.91" "Reading the Header" "Compacting the .EXE File" \
    "Compactor Finished" "Erasing the file"
[ -s lzexe.err ] && fail "LZEXE wrote to standard error"

"$kelvash" /C PKZIP T.ZIP A.TXT > /dev/null 2>&1
"$kelvash" /C PKUNZIP -t T.ZIP > pkunzip.log 2> pkunzip.err
in_order pkunzip.log "PKUNZIP (R)" "Copr. 1989-1999 PKWARE" "Searching ZIP: T.ZIP" \
    "Testing: A.TXT         OK"
[ -s pkunzip.err ] && fail "PKUNZIP wrote to standard error"

if [ "$failures" -gt 0 ]; then
    echo "--- LZEXE:"; cat lzexe.log; echo "--- PKUNZIP:"; cat pkunzip.log
    exit 1
fi
echo "PASS"
