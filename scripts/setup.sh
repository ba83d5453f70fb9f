#!/usr/bin/env bash
# Installs what building and testing Kelvash needs on Debian, when it is missing. Needs root for
# apt (it is used only when something is missing). "setup.sh fuzz" adds clang and its runtime
# libraries (libFuzzer, the sanitizers) for the fuzz build.
set -euo pipefail

# gcc and patch build the CPU engine from its release tarball; libunicorn-dev is the engine
# used when no tarball can be had.
packages=(cmake gcc g++ make patch pkg-config nasm libunicorn-dev libgtest-dev tmux attr dash)
[ "${1:-}" = fuzz ] && packages+=(clang libclang-rt-dev)
missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
    missing+=("$package")
done
if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "kelvash: missing packages: ${missing[*]} (run as root, or install them with apt)" >&2
    exit 1
  fi
  echo "kelvash: installing ${missing[*]}" >&2
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq "${missing[@]}" >/dev/null
fi
