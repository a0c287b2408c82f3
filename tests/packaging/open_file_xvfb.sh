#!/usr/bin/env bash
# Usage: open_file_xvfb.sh path/to/blocklab picture.bmp
# `blocklab FILE`, as a desktop's "Open with" starts it, under a virtual X server: the picture
# is in the input view at its natural size from the top-left corner (compared pixel for pixel
# with the file), and a file that cannot be opened brings the error box titled blocklab.
set -euo pipefail
program=${1:?usage: open_file_xvfb.sh path/to/blocklab picture.bmp}
picture=${2:?usage: open_file_xvfb.sh path/to/blocklab picture.bmp}

if [ -z "${OPEN_INSIDE_XVFB:-}" ]; then
  export OPEN_INSIDE_XVFB=1
  exec "$(dirname "$0")/../with_xvfb.sh" "$0" "$@"
fi
unset QT_QPA_PLATFORM QT_SCALE_FACTOR
import=/usr/bin/import
compare=/usr/bin/compare
convert=/usr/bin/convert
work=$(mktemp -d)
pids=()
trap 'kill "${pids[@]}" 2>/dev/null || true; rm -rf "$work"' EXIT

# Waits for a window whose title matches; prints its id.
find_window() {
  local window=""
  for _ in $(seq 100); do
    window=$(xdotool search --name "$1" 2>/dev/null | head -1 || true)
    [ -n "$window" ] && { echo "$window"; return 0; }
    sleep 0.1
  done
  return 1
}

# A picture that opens: Image1 sits at 12, 14 in GroupBox1, which sits at 0, 9 in the window.
"$program" "$picture" 2>"$work/open.log" &
pids+=($!)
window=$(find_window '^影像轉換程式$') || {
  echo "no window titled 影像轉換程式 appeared; the program wrote:"
  cat "$work/open.log"
  exit 1
}
"$convert" "$picture" -crop 200x150+0+0 +repage "$work/file.png"
# Until the window has painted (a loaded machine may take a while to map and draw it).
for _ in $(seq 50); do
  "$import" -window "$window" -crop 200x150+12+23 +repage "$work/shown.png"
  differing=$("$compare" -metric AE "$work/shown.png" "$work/file.png" null: 2>&1 || true)
  [ "$differing" = 0 ] && break
  sleep 0.2
done
if [ "$differing" != 0 ]; then
  echo "the input view differs from $picture in $differing of the top-left 200 x 150 pixels"
  exit 1
fi
echo "blocklab $(basename "$picture"): the input view shows the picture"
kill "${pids[0]}"
wait "${pids[0]}" 2>/dev/null || true

# A file that does not exist: the error box, titled with the program's name.
"$program" "$work/missing.bmp" 2>"$work/missing.log" &
pids+=($!)
if ! find_window '^blocklab$' >/dev/null; then
  echo "no error box for a missing file; the program wrote:"
  cat "$work/missing.log"
  exit 1
fi
echo "blocklab missing.bmp: the error box"
