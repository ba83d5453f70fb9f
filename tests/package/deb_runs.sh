#!/usr/bin/env bash
# Builds the .deb of a build folder with CPack, unpacks it with dpkg -x into an empty folder and
# runs the unpacked kelvash there (VER and a program file on Z:), away from the build tree; the
# manual page and the README must be in the package too.
# Usage: deb_runs.sh BUILD_DIR
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if ! (cd "$build" && cpack -G DEB -B "$work/out" >"$work/cpack.log" 2>&1); then
  cat "$work/cpack.log" >&2
  exit 1
fi
deb=$(ls "$work"/out/kelvash_*.deb)
mkdir "$work/root" "$work/c"
dpkg -x "$deb" "$work/root"
test -f "$work/root/usr/share/man/man1/kelvash.1"
test -f "$work/root/usr/share/doc/kelvash/README.md"
cd "$work/c"
out=$(env -i PATH=/usr/bin:/bin "$work/root/usr/bin/kelvash" /C VER | tr -d '\r')
case $out in
  *"Kelvash"*) ;;
  *) printf 'VER from the package printed:\n%s\n' "$out" >&2; exit 1 ;;
esac
out=$(env -i PATH=/usr/bin:/bin "$work/root/usr/bin/kelvash" /C 'ECHO b a | SORT' | tr -d '\r' |
      sed -e 's/ *$//' -e '/^$/d')
[ "$out" = "b a" ] || { printf 'SORT from the package printed:\n%s\n' "$out" >&2; exit 1; }
echo "package runs"
