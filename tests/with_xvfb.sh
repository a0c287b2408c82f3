#!/usr/bin/env bash
# Runs a command on a virtual X server of its own (1024 x 768, 24 bits, or XVFB_SCREEN such as
# 1920x1080x24), which ends with it.
# Xvfb chooses a free display itself (-displayfd) and says which once it accepts connections, so
# tests that run side by side never race for one display number, as xvfb-run -a can.
# -noreset: the server lives until the command ends, rather than starting over whenever its last
# client leaves, when a program started next could fail to connect.
#
#   with_xvfb.sh command [arguments...]
set -euo pipefail
dir=$(mktemp -d)
Xvfb -displayfd 3 -screen 0 "${XVFB_SCREEN:-1024x768x24}" -nolisten tcp -noreset 3>"$dir/display" 2>"$dir/log" &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null || true; wait "$xvfb" 2>/dev/null || true; rm -rf "$dir"' EXIT
for _ in $(seq 200); do
  [ -s "$dir/display" ] && break
  if ! kill -0 "$xvfb" 2>/dev/null; then
    cat "$dir/log" >&2
    echo "Xvfb failed to start" >&2
    exit 1
  fi
  sleep 0.05
done
[ -s "$dir/display" ] || { echo "Xvfb did not start within 10 s" >&2; exit 1; }
DISPLAY=:$(head -1 "$dir/display")
export DISPLAY
unset XAUTHORITY
"$@"
