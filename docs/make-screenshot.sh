#!/usr/bin/env bash
# Takes the screenshot of the main window shown in the README: starts the
# program on a private Xvfb display (under Openbox when it is installed, so
# that the title bar shows), waits for its window, computes 10,000 digits
# (first item of the drop-down, 計算, OK on the completion box) and saves the
# window with its progress lines and status line as docs/dorvane-window.png.
# Needs xvfb, xdotool, x11-utils and imagemagick.
# Usage: docs/make-screenshot.sh path/to/dorvane
set -euo pipefail
program=$(realpath "$1")
out="$(cd "$(dirname "$0")" && pwd)/dorvane-window.png"
work=$(mktemp -d)
pids=()
cleanup() {
  # The program first, the display last.
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
wait_for() {
  for _ in $(seq 200); do "$@" && return 0; sleep 0.05; done
  return 1
}

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" \
  2>/dev/null &
pids+=($!)
wait_for test -s "$work/display"
export DISPLAY=":$(cat "$work/display")"
if command -v openbox >/dev/null; then
  # Openbox runs the --startup command once it manages windows.
  XDG_CONFIG_HOME="$work" XDG_CACHE_HOME="$work" openbox --sm-disable \
    --startup "touch $work/wm-ready" >/dev/null 2>&1 &
  pids+=($!)
  wait_for test -e "$work/wm-ready"
fi

mkdir "$work/run"
(cd "$work/run" && QT_QPA_PLATFORM=xcb exec "$program") &
pids+=($!)
window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Dorvane$' | head -n1)
# Give the window time to fit its frame and paint.
sleep 1
# The drop-down's arrow (ComboBox1 at 456,32 89x20), the first item, then
# 計算 (Button1 at 456,88 89x41) and OK on the completion box.
xdotool mousemove --window "$window" 537 42 click 1
xdotool key Home Return
xdotool mousemove --window "$window" 500 108 click 1
box=$(timeout 60 xdotool search --sync --onlyvisible --name '^円周率$' | head -n1)
xdotool windowfocus --sync "$box"
xdotool key Return
wait_for sh -c "! xdotool search --onlyvisible --name '^円周率\$' >/dev/null"
# The pointer away from the buttons, and time to repaint.
xdotool mousemove 0 0
sleep 1
# The window's stored outer rectangle, frame included.
import -window root -crop 579x480+223+258 +repage "$out"
echo "wrote $out"
