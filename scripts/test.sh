#!/usr/bin/env bash
# Runs every test: installs what is missing, builds the normal and the sanitizer configuration,
# and runs the whole suite (unit, transcript and terminal tests) in both; then builds the fuzz
# configuration (clang) and runs each fuzzer for a short while.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)

# Every test once; the tmux tests (label "terminal") wait for a real terminal to draw, and on a
# loaded machine one may miss its moment, so they alone get one more run (a real fault fails both).
run_suite() {
  local dir=$1 timeout=$2
  ctest --test-dir "$dir" -j"$jobs" --output-on-failure --timeout "$timeout" -LE terminal
  ctest --test-dir "$dir" -j"$jobs" --output-on-failure --timeout "$timeout" -L terminal \
    --repeat until-pass:2
}

"$top/scripts/build.sh" "$top/build"
run_suite "$top/build" 600

"$top/scripts/build.sh" "$top/build-sanitize" -DKELVASH_SANITIZE=ON
ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  run_suite "$top/build-sanitize" 900

"$top/scripts/setup.sh" fuzz
cmake -S "$top" -B "$top/build-fuzz" -DKELVASH_FUZZ=ON -DCMAKE_C_COMPILER=clang \
  -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build "$top/build-fuzz" -j"$jobs" --target fuzzers | { grep -E '^\[ *[0-9]+%\] Linking' >&2 || true; }
# One fuzzer at a time: each gets its seconds to itself.
ctest --test-dir "$top/build-fuzz" -j1 --output-on-failure -L fuzz
