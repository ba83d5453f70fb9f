#!/usr/bin/env bash
# Starts the shell with C: = the current folder, building it first when needed.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
if [ ! -x "$top/build/kelvash" ] || [ -n "$(find "$top/src" "$top/CMakeLists.txt" -newer "$top/build/kelvash" -print -quit)" ]; then
  "$top/scripts/build.sh" "$top/build" >&2
fi
exec "$top/build/kelvash" "$@"
