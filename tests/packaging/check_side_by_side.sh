#!/usr/bin/env bash
# Usage: check_side_by_side.sh DIR PYTHON
# Unpacks every .deb in DIR into one fresh dpkg root, as one `dpkg -i` of them all would: dpkg
# refuses a package that would overwrite another's file, so the two packages install side by
# side. Then the installed Python package runs against the installed blocklab-cli on the
# installed sample picture: one core, the same figures to the last bit.
set -euo pipefail
shopt -s nullglob
debs=("$1"/*.deb)
[ ${#debs[@]} -ge 2 ] || { echo "fewer than two .deb in $1: ${debs[*]}"; exit 1; }
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
mkdir -p "$root/var/lib/dpkg/updates" "$root/var/lib/dpkg/info"
touch "$root/var/lib/dpkg/status"
# --force-depends: the dependencies (Qt, NumPy) are this machine's, not the fresh root's.
dpkg --root="$root" --force-depends --force-not-root --force-script-chrootless \
  --no-triggers --unpack "${debs[@]}"
dpkg --root="$root" --listfiles blocklab python3-blocklab >/dev/null

cli="$root/usr/bin/blocklab-cli"
sample="$root/usr/share/blocklab/sample.bmp"
module=$(find "$root/usr/lib" -type d -name blocklab -path '*python3*' -print -quit)
[ -x "$cli" ] && [ -f "$sample" ] || { echo "blocklab-cli or the sample picture is missing"; exit 1; }
[ -n "$module" ] || { echo "the Python package is missing"; exit 1; }
"$cli" run "$sample" --transform dct --keep 3 --format json >"$root/cli.json"
PYTHONPATH=$(dirname "$module") "$2" - "$sample" "$module" "$root/cli.json" <<'PY'
import json, sys
import blocklab
sample, module, cli_json = sys.argv[1:]
assert blocklab.__file__.startswith(module), f"imported {blocklab.__file__}, not the installed one"
gray = blocklab.load(sample).gray
got = tuple(blocklab.figures(gray, blocklab.run(gray, "dct", keep=3)))
with open(cli_json) as f:
    cli = json.load(f)
want = (cli["sum_error"], cli["psnr"], cli["snr"])
assert got == want, f"installed module {got}, installed blocklab-cli {want}"
print("installed side by side; the module and blocklab-cli agree:", want)
PY
