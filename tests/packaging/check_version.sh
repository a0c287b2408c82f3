#!/usr/bin/env bash
# Usage: check_version.sh PROGRAM VERSION
# PROGRAM --version prints the program's own name and VERSION ("blocklab-cli 0.2.0") alone and
# exits 0, and PROGRAM --help exits 0, both without a display (help2man runs them at build time,
# often on a machine without one).
set -euo pipefail
program=$1
expected="$(basename "$program") $2"
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM

for option in --version -v; do
  [ "$option" = -v ] && [[ $program == *-cli ]] && continue
  if ! out=$("$program" "$option" 2>&1); then
    echo "$program $option exited with an error: $out"
    exit 1
  fi
  if [ "$out" != "$expected" ]; then
    echo "$program $option printed '$out', expected '$expected'"
    exit 1
  fi
done
if ! help=$("$program" --help 2>&1); then
  echo "$program --help exited with an error: $help"
  exit 1
fi
echo "$help" | grep -q -- "--version" || { echo "--help does not list --version"; exit 1; }
echo "$out"
