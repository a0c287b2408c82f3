#!/usr/bin/env bash
# Usage: check_lintian.sh LINTIAN DIR
# lintian on the one .deb in DIR: any error or warning fails; the overrides shipped in the
# package say why a tag does not apply.
set -euo pipefail
lintian=$1
deb=$(echo "$2"/*.deb)
[ -f "$deb" ] || { echo "no .deb in $2"; exit 1; }
"$lintian" --fail-on error,warning --display-info --tag-display-limit 0 "$deb"
