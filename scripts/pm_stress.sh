#!/usr/bin/env bash
# Runs the protected-mode programs of the tests many times with timer interrupts landing in
# them and prints, per workload, how many runs gave another result than the run without a
# hooked timer: a stress check for what survives an interrupt in 32-bit code.
# Workloads: the DPMI and raw protected-mode transcript files as they are, and with a resident
# INT 1Ch handler (TSRTICK) in front: Smaller C compiling BIG.C twice (seconds of 32-bit code)
# on the built-in host and on CWSDPMI, HWP on CWSDPMI, the DJGPP archiver, DOS/32A's bind
# utility.
# Usage: scripts/pm_stress.sh [RUNS] [JOBS]   (after a build in build/; WORKLOADS="..." picks)
set -uo pipefail
runs=${1:-200}
jobs=${2:-6}
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build
others=$(cd "$root/../shared/dos-programs" 2>/dev/null && pwd || echo /work/shared/dos-programs)
kelvash=$build/kelvash
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# One run of workload $1 in folder $2; prints its result (stdout, stderr, files it checks).
run_workload() {
  local name=$1 dir=$2
  case $name in
    dpmi.cases|raw_protected_mode.cases)
      "$build/transcript_runner" "$kelvash" "$root/tests/transcripts/$name" "$build/programs" \
        "$others" > /dev/null 2>&1 && echo pass || echo fail ;;
    *)
      (cd "$dir" && timeout 60 "$kelvash" $(cat OPTIONS) /C RUN.BAT 2>&1
       if [ -f BIG.ASM ] || [ -f big.asm ]; then tr -d '\r' < big.asm | sha256sum; fi) ;;
  esac
}

# Folder for workload $1: its programs and RUN.BAT, with TSRTICK first when $2 is "tick".
prepare() {
  local name=$1 tick=$2 dir=$work/$1.$2.$3
  mkdir -p "$dir"
  : > "$dir/OPTIONS"
  {
    echo "@ECHO OFF"
    [ "$tick" = tick ] && echo "TSRTICK"
    case $name in
      smallerc|smallerc-cwsdpmi)
                cp "$root/tests/dos-programs/BIG.C" "$others/smallerc-dpmi/SMLRC.EXE" "$dir/"
                if [ "$name" = smallerc-cwsdpmi ]; then
                  cp "$others/cwsdpmi/CWSDPMI.EXE" "$dir/"
                  echo "--no-dpmi" > "$dir/OPTIONS"
                fi
                echo "SMLRC -seg16 BIG.C BIG.ASM"; echo "DEL BIG.ASM"
                echo "SMLRC -seg16 BIG.C BIG.ASM" ;;
      cwsdpmi)  cp "$others/smallerc-dpmi/HWP.EXE" "$others/cwsdpmi/CWSDPMI.EXE" "$dir/"
                echo "--no-dpmi" > "$dir/OPTIONS"
                echo "HWP" ;;
      ambpack)  cp "$root/tests/dos-programs/AMBPACK.EXE" "$dir/"
                mkdir -p "$dir/src"
                for i in $(seq 1 40); do echo "Line $i of a chapter." >> "$dir/src/chapter.ama"; done
                echo "Kelvash book" > "$dir/src/title"
                echo "AMBPACK c SRC BOOK.AMB"; echo "AMBPACK t BOOK.AMB"
                echo "AMBPACK u BOOK.AMB OUT"; echo "TYPE OUT\\CHAPTER.AMA" ;;
      dos32a)   cp "$root/tests/dos-programs/SB.EXE" "$root/tests/dos-programs/DOS32A.EXE" "$dir/"
                echo "COPY SB.EXE SB2.EXE > NUL"; echo "SB /U SB2.EXE"; echo "DEL SB2.EXE"
                echo "SB /B SB2.LC"; echo "SB2 /H" ;;
    esac
  } > "$dir/RUN.BAT"
  [ "$tick" = tick ] && cp "$build/programs/TSRTICK.COM" "$dir/"
  echo "$dir"
}

export -f run_workload
export build root others kelvash
for name in ${WORKLOADS:-dpmi.cases raw_protected_mode.cases smallerc smallerc-cwsdpmi cwsdpmi ambpack dos32a}; do
  case $name in
    *.cases) expected=pass ;;
    *) expected=$(run_workload "$name" "$(prepare "$name" plain 0)")
       # Smaller C's output is known: the Linux build's assembly.
       case $name in smallerc*) grep -q "^dd738efad180134f5b3d17a17dcadbdb21e4fe4dfb46a32a85caf81ed42f9b05 " \
         <<< "$expected" || echo "$name: the run without a hooked timer is wrong already" ;; esac
       for i in $(seq 1 "$runs"); do prepare "$name" tick "$i" > /dev/null; done ;;
  esac
  printf '%s\n' "$expected" > "$work/$name.expected"
  seq 1 "$runs" | xargs -P "$jobs" -I{} bash -c '
    name=$0 work=$1 i=$2 dir=$1/$0.tick.$2
    out=$(run_workload "$name" "$dir")
    [ "$out" = "$(cat "$work/$name.expected")" ] || echo "$out" > "$work/$name.differs.$i"
    rm -rf "$dir"' "$name" "$work" {}
  differs=$(ls "$work" | grep -c "^$name\.differs" || true)
  echo "$name: $runs runs, $differs differing"
  for f in $(ls "$work" | grep "^$name\.differs" | head -2); do sed 's/^/    /' "$work/$f" | head -8; done
done
