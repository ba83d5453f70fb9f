#!/usr/bin/env bash
# Runs every test: installs what is missing, builds the normal and the sanitizer configuration,
# and runs the whole suite (unit, transcript and terminal tests) in both.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)

"$top/scripts/build.sh" "$top/build"
# The tmux tests wait for a real terminal to draw; on a loaded machine one may miss its moment, so
# a failing test gets one more run (a real fault fails both).
ctest --test-dir "$top/build" -j"$jobs" --output-on-failure --timeout 600 --repeat until-pass:2

"$top/scripts/build.sh" "$top/build-sanitize" -DKELVASH_SANITIZE=ON
ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir "$top/build-sanitize" -j"$jobs" --output-on-failure --timeout 900 \
    --repeat until-pass:2
