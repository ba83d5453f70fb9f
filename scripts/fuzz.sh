#!/usr/bin/env bash
# Runs the libFuzzer targets of tests/fuzz: each for --seconds (default two hours) with --jobs
# processes (default 1), on a working corpus in the build folder that starts from the seeds
# checked in. Builds the fuzz configuration (clang, build-fuzz/) first when it is missing.
# Findings (crash-*, leak-*, timeout-*) go to BUILD/fuzz/findings/TARGET/; each one is a
# regression case: add it to tests/fuzz/seeds/TARGET once fixed. A run stops at its first
# finding unless --keep-going (or more than one job) runs it in libFuzzer's fork mode.
#   scripts/fuzz.sh [--build DIR] [--seconds N] [--jobs N] [--keep-going] [TARGET...]
#   (no TARGET: all of them, one after the other)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$top/build-fuzz
seconds=7200
jobs=1
keep_going=no
while [ $# -gt 0 ]; do
  case $1 in
    --build) build=$2; shift 2 ;;
    --seconds) seconds=$2; shift 2 ;;
    --jobs) jobs=$2; shift 2 ;;
    --keep-going) keep_going=yes; shift ;;
    *) break ;;
  esac
done
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for source in "$top"/tests/fuzz/*.cpp; do targets+=("$(basename "$source" .cpp)"); done
fi

if [ ! -x "$build/fuzz_${targets[0]}" ]; then
  "$top/scripts/setup.sh" fuzz
  cmake -S "$top" -B "$build" -DKELVASH_FUZZ=ON -DCMAKE_C_COMPILER=clang \
    -DCMAKE_CXX_COMPILER=clang++ >/dev/null
  cmake --build "$build" -j"$(nproc)" --target fuzzers >/dev/null
fi

status=0
for target in "${targets[@]}"; do
  corpus=$build/fuzz/corpus/$target
  findings=$build/fuzz/findings/$target
  mkdir -p "$corpus" "$findings"
  log=$build/fuzz/$target.log
  fork=()
  [ "$jobs" -gt 1 ] && keep_going=yes
  [ "$keep_going" = yes ] && fork=(-fork="$jobs" -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1)
  # A hang is a finding too: no input needs more than a few seconds.
  if "$build/fuzz_$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2560 \
      -print_final_stats=1 -artifact_prefix="$findings/" "${fork[@]}" \
      "$corpus" "$top/tests/fuzz/seeds/$target" >"$log" 2>&1; then
    result=ok
  else
    result=FAILED
    status=1
  fi
  runs=$(grep -aho 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' |
         awk '{ total += $1 } END { print total + 0 }' || true)
  [ "$keep_going" = yes ] && runs=$(grep -ao '#[0-9]*' "$log" | tail -1 | tr -d '#')
  found=$(find "$findings" -type f | wc -l)
  echo "fuzz $target: $result, ${runs:-0} runs in ${seconds}s, $found findings in $findings"
  if [ "$result" = FAILED ] && [ "$keep_going" = no ]; then
    grep -a -A30 -m1 -E '^==[0-9]+==|runtime error|^fuzz: ' "$log" | head -40 || tail -20 "$log"
  fi
done
exit $status
