#!/usr/bin/env bash
# Runs the README's examples (the "$ " lines of its indented blocks) as bash runs them when
# pasted, in a scratch folder where ./scripts/kelvash.sh is the built kelvash, and compares what
# each prints (stdout and stderr, CR and blank lines aside) with the lines shown below it.
# Usage: readme_examples.sh KELVASH README
set -uo pipefail
kelvash=$1
readme=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/scripts"
ln -s "$kelvash" "$work/scripts/kelvash.sh"

failures=0
command=""
expected=""
run_example() {
  [ -n "$command" ] || return 0
  local actual want
  actual=$(cd "$work" && bash -c "$command" 2>&1 </dev/null | tr -d '\r' | sed -e 's/[[:space:]]*$//' -e '/^$/d')
  want=$(printf '%s' "$expected" | sed -e 's/[[:space:]]*$//' -e '/^$/d')
  if [ "$actual" != "$want" ]; then
    printf 'FAIL: %s\n--- expected\n%s\n--- actual\n%s\n' "$command" "$want" "$actual"
    failures=$((failures + 1))
  fi
  command=""
  expected=""
}
while IFS= read -r line; do
  if [[ $line == "    \$ "* ]]; then
    run_example
    command=${line#    \$ }
  elif [[ -n $command && $line == "    "* ]]; then
    expected+="${line#    }"$'\n'
  else
    run_example
  fi
done <"$readme"
run_example
[ "$failures" -eq 0 ] && echo "README examples pass"
exit $((failures > 0))
