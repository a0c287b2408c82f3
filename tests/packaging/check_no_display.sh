#!/usr/bin/env bash
# Usage: check_no_display.sh BLOCKLAB
# Without a display, or with a local one that no X server answers on, the window says so in one
# line and exits 1 (Qt alone would abort with 134, blaming the installation); a platform that
# needs none still starts: two FILEs are refused only once the application is up.
set -uo pipefail
program=$1
refused="blocklab: needs a graphical display"
cli_hint="; blocklab-cli works without one"
started="blocklab: at most one FILE"

# Qt warns of a missing runtime folder on standard error; give it one of its own.
runtime=$(mktemp -d)
chmod 700 "$runtime"
trap 'rm -rf "$runtime"' EXIT

status=0
# expect "ENV ASSIGNMENTS" "ARGUMENTS" STATUS "STDERR"
expect() {
  local assignments=$1 arguments=$2 want_status=$3 want_err=$4 err got
  # shellcheck disable=SC2086  # both lists are split into words on purpose
  err=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM XDG_RUNTIME_DIR="$runtime" $assignments \
    "$program" $arguments 2>&1 >/dev/null)
  got=$?
  if [ "$got" != "$want_status" ] || [ "$err" != "$want_err" ]; then
    echo "[$assignments] $program $arguments: status $got, stderr '$err';" \
      "expected $want_status, '$want_err'"
    status=1
  fi
}

expect "" "" 1 "$refused (neither DISPLAY nor WAYLAND_DISPLAY is set)$cli_hint"
expect "" "picture.bmp" 1 "$refused (neither DISPLAY nor WAYLAND_DISPLAY is set)$cli_hint"
expect "DISPLAY=" "" 1 "$refused (neither DISPLAY nor WAYLAND_DISPLAY is set)$cli_hint"
expect "QT_QPA_PLATFORM=xcb" "" 1 "$refused (DISPLAY is not set)$cli_hint"
expect "WAYLAND_DISPLAY=wayland-0" "-platform xcb" 1 "$refused (DISPLAY is not set)$cli_hint"
# A local display that no X server answers on (no socket for :987, nor an abstract one).
expect "DISPLAY=:987" "" 1 "$refused (no X server answers on DISPLAY :987)$cli_hint"
expect "DISPLAY=unix:987.0 QT_QPA_PLATFORM=xcb" "" 1 \
  "$refused (no X server answers on DISPLAY unix:987.0)$cli_hint"
expect "DISPLAY=:987" "-platform offscreen a.bmp b.bmp" 1 "$started"
expect "" "--version" 0 ""
expect "QT_QPA_PLATFORM=offscreen" "a.bmp b.bmp" 1 "$started"
expect "" "-platform offscreen a.bmp b.bmp" 1 "$started"
expect "QT_QPA_PLATFORM=minimal" "a.bmp b.bmp" 1 "$started"
exit $status
