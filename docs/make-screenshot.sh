#!/usr/bin/env bash
# Takes the screenshot of the main window shown in the README: starts the
# program on a private Xvfb display, waits for its window and saves it as
# docs/dorvane-window.png. Needs xvfb, xdotool and imagemagick.
# Usage: docs/make-screenshot.sh path/to/dorvane
set -euo pipefail
program=$(realpath "$1")
out="$(cd "$(dirname "$0")" && pwd)/dorvane-window.png"
work=$(mktemp -d)
xvfb_pid=
program_pid=
cleanup() {
  [ -n "$program_pid" ] && kill "$program_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" \
  2>/dev/null &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(cat "$work/display")"

(cd "$work" && QT_QPA_PLATFORM=xcb exec "$program") &
program_pid=$!
window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Dorvane$' | head -n1)
# Let the first paint finish: the window is up once xdotool sees it mapped.
xdotool sync 2>/dev/null || true
sleep 1
import -window "$window" "$out"
echo "wrote $out"
