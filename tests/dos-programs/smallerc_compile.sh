#!/usr/bin/env bash
# Smaller C's 32-bit DPMI build compiles a 1,160-line C file on the built-in DPMI host; the
# assembly must be the Linux build's, byte for byte once CR LF is LF (see README.md).
# Usage: smallerc_compile.sh KELVASH PROGRAMS_DIR DOS_PROGRAMS_DIR
set -euo pipefail
kelvash=$1 programs=$2 others=$3
expected=dd738efad180134f5b3d17a17dcadbdb21e4fe4dfb46a32a85caf81ed42f9b05
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$programs/BIG.C" "$others/smallerc-dpmi/SMLRC.EXE" "$work/"
cd "$work"
"$kelvash" /C SMLRC -seg16 BIG.C BIG.ASM
actual=$(tr -d '\r' < big.asm | sha256sum | cut -d' ' -f1)
if [ "$actual" != "$expected" ]; then
  echo "BIG.ASM differs from the Linux build's output (sha256 $actual)" >&2
  exit 1
fi
