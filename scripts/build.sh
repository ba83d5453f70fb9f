#!/usr/bin/env bash
# Configures and builds Kelvash into DIR (default build/); extra arguments go to cmake. The
# build's progress goes to standard error: on a terminal as one line that keeps updating.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
dir=${1:-$top/build}
shift || true
"$top/scripts/setup.sh"
first=no
[ -f "$dir/CMakeCache.txt" ] || first=yes
[ "$first" = yes ] && echo "kelvash: building into $dir (the first build takes a minute or two)" >&2
cmake -S "$top" -B "$dir" "$@" >/dev/null
if [ -t 2 ]; then
  cmake --build "$dir" -j"$(nproc)" | while IFS= read -r line; do
    case $line in
      "["*"%]"*) printf '\r\033[K%s' "${line:0:$(( $(tput cols 2>/dev/null || echo 80) - 1 ))}" >&2 ;;
    esac
  done
  printf '\r\033[K' >&2
else
  cmake --build "$dir" -j"$(nproc)" |
    { grep --line-buffered -E '^\[ *[0-9]+%\] (Built|Linking)' >&2 || true; }
fi
[ "$first" = yes ] && echo "kelvash: built $dir/kelvash" >&2
exit 0
