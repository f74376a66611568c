#!/usr/bin/env bash
# Takes the screenshot of the main window shown in the README: starts the
# program on a private Xvfb display under Openbox (so that the title bar
# shows), waits for its window, computes 10,000 digits
# (first item of the drop-down, 計算, OK on the completion box) and saves the
# window with its progress lines and status line as docs/dorvane-window.png.
# Needs xvfb, openbox, xdotool, x11-utils and imagemagick.
# Usage: docs/make-screenshot.sh path/to/dorvane
set -euo pipefail
program=$(realpath "$1")
out="$(cd "$(dirname "$0")" && pwd)/dorvane-window.png"
source "$(dirname "$0")/../tests/support/x_display.sh"
open_display --window-manager

(cd "$work/run" && QT_QPA_PLATFORM=xcb exec "$program") &
program_pid=$!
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
