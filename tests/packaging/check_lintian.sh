#!/usr/bin/env bash
# Usage: check_lintian.sh LINTIAN DIR
# lintian on every .deb in DIR: any error or warning fails; the overrides shipped in a package
# say why a tag does not apply.
set -euo pipefail
lintian=$1
shopt -s nullglob
debs=("$2"/*.deb)
[ ${#debs[@]} -gt 0 ] || { echo "no .deb in $2"; exit 1; }
for deb in "${debs[@]}"; do
  "$lintian" --fail-on error,warning --display-info --tag-display-limit 0 "$deb"
done
