#!/usr/bin/env bash
# Runs blocklab-cli and the independent Python reading of the same arithmetic on each picture for
# one transform, both modes and PLUS on and off, and compares the output matrices and the log
# lines byte for byte. The Python reading gives all four runs' outputs at once (PLUS changes
# nothing in a round trip, so both of its runs meet the same reading).
# Usage: check_against_reference.sh BLOCKLAB_CLI KIND(dft|dht|dct|walsh|hadamard) PICTURE...
set -euo pipefail
cli=$1 name=$2; shift 2
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d); trap 'rm -rf "$work"' EXIT
names=(dft dht dct walsh hadamard)
kind=-1
for i in "${!names[@]}"; do [ "${names[$i]}" = "$name" ] && kind=$i; done
if [ $kind = -1 ]; then echo "unknown transform $name" >&2; exit 2; fi
# N differs between the modes and the transforms, so that no keep is tested only once.
keep_of_mode() { echo $(( (kind * 3 + $1 * 2) % 8 + 1 )); }
failures=0; checked=0
for picture in "$@"; do
  /usr/bin/python3 "$here/reference_pipeline.py" "$picture" $kind "$(keep_of_mode 1)" "$work"
  for mode in 0 1; do
    for plus in no plus; do
      keep=$(keep_of_mode $mode)
      args=(run "$picture" -t "$name" -n $keep --matrix "$work/actual.txt")
      if [ $mode = 0 ]; then
        args+=(-m transform); expected=transform
        [ $plus = plus ] && expected=transform-plus
      else
        args+=(-m roundtrip); expected=roundtrip
      fi
      [ $plus = plus ] && args+=(--plus)
      "$cli" "${args[@]}" >"$work/actual.log" 2>/dev/null || true
      what="$(basename "$picture") $name mode $mode N=$keep $plus"
      if ! cmp -s "$work/$expected.txt" "$work/actual.txt"; then
        echo "matrix differs: $what"; failures=$((failures + 1))
      elif ! diff "$work/$expected.log" "$work/actual.log" >"$work/diff"; then
        echo "log differs: $what"; cat "$work/diff"; failures=$((failures + 1))
      fi
      checked=$((checked + 1))
      rm -f "$work/actual.txt"
    done
  done
done
echo "$((checked - failures)) passed, $failures failed"
[ $failures = 0 ]
