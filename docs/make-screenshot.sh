#!/usr/bin/env bash
# Takes the screenshot of the main window shown in the README: starts the
# program on a private Xvfb display (under Openbox when it is installed, so
# that the title bar shows), waits for its window and saves it as
# docs/dorvane-window.png. Needs xvfb, xdotool, x11-utils and imagemagick.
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
timeout 20 xdotool search --sync --onlyvisible --name '^Dorvane$' >/dev/null
# Give the window time to fit its frame and paint.
sleep 1
# The window's stored outer rectangle, frame included.
import -window root -crop 579x480+223+258 +repage "$out"
echo "wrote $out"
