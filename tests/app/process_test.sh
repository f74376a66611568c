#!/usr/bin/env bash
# Runs the real program on a private Xvfb display, in a fresh empty working
# directory, and drives its window with xdotool as a person would.
#
# Usage: process_test.sh DORVANE X11_CLOSE_WINDOW MODE
#   MODE close-window: ask the window to close (WM_DELETE_WINDOW, what a
#                      window manager sends for the close box); expect
#                      status 0.
#   MODE exit-button:  click the exit button "終了"; expect status 1.
# Both also check the window's place and size, and that the working directory
# is still empty afterwards.
set -euo pipefail
program=$1
close_window=$2
mode=$3

work=$(mktemp -d)
xvfb_pid=
program_pid=
cleanup() {
  [ -n "$program_pid" ] && kill "$program_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# Xvfb picks a free display itself and writes its number once it is ready.
mkdir "$work/x" "$work/run"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/x/display" \
  2>"$work/x/log" &
xvfb_pid=$!
for _ in $(seq 200); do
  [ -s "$work/x/display" ] && break
  kill -0 "$xvfb_pid" 2>/dev/null || fail "Xvfb did not start: $(cat "$work/x/log")"
  sleep 0.05
done
[ -s "$work/x/display" ] || fail "Xvfb gave no display number"
export DISPLAY=":$(cat "$work/x/display")"

(cd "$work/run" && QT_QPA_PLATFORM=xcb exec timeout 60 "$program") &
program_pid=$!

window=$(timeout 30 xdotool search --sync --onlyvisible --name '^Dorvane$' | head -n1)
[ -n "$window" ] || fail "no window named Dorvane"

# Without a window manager there is no frame: the window takes the stored
# place and size itself.
geometry=$(xdotool getwindowgeometry "$window")
grep -q "Position: 223,258" <<<"$geometry" || fail "window placed at: $geometry"
grep -q "Geometry: 579x480" <<<"$geometry" || fail "window size: $geometry"

case $mode in
  close-window)
    "$close_window" "$window"
    expected=0
    ;;
  exit-button)
    # The middle of Button3 (456,232 89x41) in client coordinates.
    xdotool mousemove --window "$window" 500 252 click 1
    expected=1
    ;;
  *) fail "unknown mode $mode" ;;
esac

status=0
wait "$program_pid" || status=$?
program_pid=
[ "$status" -eq "$expected" ] || fail "exit status $status, expected $expected"

leftovers=$(ls -A "$work/run")
[ -z "$leftovers" ] || fail "files left behind: $leftovers"
echo "ok: $mode, exit status $status, no files left"
