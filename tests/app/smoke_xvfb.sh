#!/usr/bin/env bash
# Starts the real program under a virtual X server, finds its window by its title, closes it
# with a click on its 離開 (Exit) button, and checks that the program ended with exit code 0.
set -euo pipefail
program=${1:?usage: smoke_xvfb.sh path/to/blocklab}
for tool in Xvfb xdotool; do
  if ! command -v "$tool" >/dev/null; then
    echo "skipped: $tool is not installed"
    exit 77  # CTest counts it as a skip
  fi
done

if [ -z "${SMOKE_INSIDE_XVFB:-}" ]; then
  export SMOKE_INSIDE_XVFB=1
  exec "$(dirname "$0")/../with_xvfb.sh" "$0" "$program"
fi

unset QT_QPA_PLATFORM
"$program" 2>/dev/null &
pid=$!
window=""
for _ in $(seq 100); do
  window=$(xdotool search --name '^影像轉換程式$' 2>/dev/null | head -1 || true)
  [ -n "$window" ] && break
  sleep 0.1
done
if [ -z "$window" ]; then
  echo "no window titled 影像轉換程式 appeared"
  kill "$pid" 2>/dev/null || true
  exit 1
fi
echo "found window $window: $(xdotool getwindowgeometry "$window" | tr '\n' ' ')"
# The middle of Button3 (離開) at 124, 501, size 91 x 29.
xdotool mousemove --window "$window" 169 515 click 1
for _ in $(seq 50); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
if kill -0 "$pid" 2>/dev/null; then
  echo "the program did not end after its window was closed"
  kill "$pid"
  exit 1
fi
wait "$pid"
status=$?
echo "exit code $status"
exit "$status"
