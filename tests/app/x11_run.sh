#!/usr/bin/env bash
# Runs a test program on a virtual X server (Xvfb), alone or, with --wm, under the openbox window
# manager. Exits 77, which CTest counts as a skip, when Xvfb or openbox is not installed.
#
#   x11_run.sh [--wm] program [arguments...]
set -euo pipefail
wm=""
if [ "${1:-}" = --wm ]; then
  wm=openbox
  shift
fi
for tool in Xvfb xprop $wm; do
  if ! command -v "$tool" >/dev/null; then
    echo "skipped: $tool is not installed"
    exit 77
  fi
done

if [ -z "${X11_RUN_INSIDE:-}" ]; then
  export X11_RUN_INSIDE=1
  exec "$(dirname "$0")/../with_xvfb.sh" "$0" ${wm:+--wm} "$@"
fi

if [ -n "$wm" ]; then
  "$wm" >/dev/null 2>&1 &
  wm_pid=$!
  trap 'kill "$wm_pid" 2>/dev/null || true' EXIT
  # Until the window manager has claimed the screen.
  for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.1
  done
  export BLOCKLAB_TEST_WM=$wm
fi
export QT_QPA_PLATFORM=xcb
"$@"
