#!/usr/bin/env bash
# Runs blocklab-cli and the independent Python reading of the same arithmetic on each picture,
# for every transform, both modes and PLUS on and off, and compares the output matrices and the
# log lines byte for byte.
# Usage: check_against_reference.sh BLOCKLAB_CLI PICTURE...
set -euo pipefail
cli=$1; shift
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d); trap 'rm -rf "$work"' EXIT
names=(dft dht dct walsh hadamard)
failures=0; checked=0
for picture in "$@"; do
  for kind in 0 1 2 3 4; do
    for mode in 0 1; do
      for plus in no plus; do
        keep=$(( (kind * 3 + mode * 2) % 8 + 1 ))
        /usr/bin/python3 "$here/reference_pipeline.py" "$picture" $kind $mode $keep $plus \
          "$work/expected.txt" >"$work/expected.log"
        args=(run "$picture" -t "${names[$kind]}" -n $keep --matrix "$work/actual.txt")
        [ $mode = 0 ] && args+=(-m transform) || args+=(-m roundtrip)
        [ $plus = plus ] && args+=(--plus)
        "$cli" "${args[@]}" >"$work/actual.log" 2>/dev/null || true
        what="$(basename "$picture") ${names[$kind]} mode $mode N=$keep $plus"
        if ! cmp -s "$work/expected.txt" "$work/actual.txt"; then
          echo "matrix differs: $what"; failures=$((failures + 1))
        elif ! diff "$work/expected.log" "$work/actual.log" >"$work/diff"; then
          echo "log differs: $what"; cat "$work/diff"; failures=$((failures + 1))
        fi
        checked=$((checked + 1))
      done
    done
  done
done
echo "$((checked - failures)) passed, $failures failed"
[ $failures = 0 ]
