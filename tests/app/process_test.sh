#!/usr/bin/env bash
# Runs the real program on a private Xvfb display, in a fresh empty working
# directory, and drives its window with xdotool as a person would.
#
# Usage: process_test.sh DORVANE X11_CLOSE_WINDOW MODE
#   close-window: no window manager. Checks that the window takes the stored
#                 place and size itself, asks it to close (WM_DELETE_WINDOW,
#                 what a window manager sends for the close box) and expects
#                 exit status 0.
#   exit-button:  no window manager. Clicks the exit button "終了" and
#                 expects exit status 1.
#   framed:       under Openbox. Checks that the frame, title bar included,
#                 takes the stored place and size, closes the window with
#                 Alt+F4 and expects exit status 0.
#   compute:      no window manager. Chooses the first digit count in the
#                 drop-down, presses "計算", confirms the completion box,
#                 checks the files the computation wrote, then closes the
#                 window and expects exit status 0.
#   close-while-waiting: no window manager. Another run holds the folder
#                 (flock(1) locks it as the program does); chooses the first
#                 digit count, presses "計算", which waits for the other run,
#                 asks the window to close and expects exit status 0 while
#                 the other run still holds the folder.
# Every other mode also checks that the working directory is still empty.
set -euo pipefail
program=$1
close_window=$2
mode=$3

source "$(dirname "$0")/../support/x_display.sh"

# "X,Y WxH" of a window, from xwininfo.
geometry_of() {
  xwininfo -id "$1" | awk '/Absolute upper-left X/ {x = $NF}
    /Absolute upper-left Y/ {y = $NF} /Width:/ {w = $NF} /Height:/ {h = $NF}
    END {print x "," y " " w "x" h}'
}
parent_of() {
  xwininfo -tree -id "$1" | sed -n 's/.*Parent window id: \(0x[0-9a-f]*\).*/\1/p'
}

# The frame's place and size need a window manager.
if [ "$mode" = framed ]; then open_display --window-manager; else open_display; fi

if [ "$mode" = close-while-waiting ]; then
  (cd "$work/run" && exec flock -x . sh -c \
    'touch ../held; until [ -e ../release ]; do sleep 0.05; done') &
  holder_pid=$!
  wait_for test -e "$work/held" || fail "the other run did not start"
fi

(cd "$work/run" && QT_QPA_PLATFORM=xcb exec timeout 60 "$program") &
program_pid=$!

window=$(timeout 30 xdotool search --sync --onlyvisible --name '^Dorvane$' |
  head -n1) || true
[ -n "$window" ] || fail "no visible window named Dorvane"

# Opens the drop-down with its arrow (ComboBox1 is at 456,32 89x20), takes
# the first item with the keyboard (Home, Enter), then presses Button1
# (456,88 89x41).
press_compute_for_10000() {
  xdotool mousemove --window "$window" 537 42 click 1
  xdotool key Home Return
  xdotool mousemove --window "$window" 500 108 click 1
}

case $mode in
  close-while-waiting)
    press_compute_for_10000
    "$close_window" "$window"
    expected=0
    ;;
  close-window)
    geometry=$(geometry_of "$window")
    [ "$geometry" = "223,258 579x480" ] || fail "window at $geometry"
    "$close_window" "$window"
    expected=0
    ;;
  exit-button)
    # The middle of Button3 (456,232 89x41) in client coordinates.
    xdotool mousemove --window "$window" 500 252 click 1
    expected=1
    ;;
  framed)
    # The program fits its client area once the frame's size is known.
    frame_fits() { [ "$(geometry_of "$(parent_of "$window")")" = "223,258 579x480" ]; }
    wait_for frame_fits ||
      fail "frame at $(geometry_of "$(parent_of "$window")"), client at $(geometry_of "$window")"
    # Alt+F4 reaches Openbox only once the window has the focus; on a
    # loaded machine the first one can come before it. Once more then,
    # while the window is still there (a closed one takes no more keys).
    window_gone() { ! xdotool search --onlyvisible --name '^Dorvane$' >/dev/null; }
    for attempt in 1 2 3 4 5; do
      xdotool windowactivate --sync "$window" 2>/dev/null || true
      xdotool key alt+F4
      deadline=$((SECONDS + 5))
      until window_gone || [ "$SECONDS" -ge "$deadline" ]; do sleep 0.05; done
      window_gone && break
    done
    window_gone || fail "the window is still open after Alt+F4, five times"
    expected=0
    ;;
  compute)
    press_compute_for_10000
    box=$(timeout 60 xdotool search --sync --onlyvisible --name '^円周率$' |
      head -n1) || true
    [ -n "$box" ] || fail "no box after pressing 計算"
    xdotool windowfocus --sync "$box"
    xdotool key Return
    box_closed() { ! xdotool search --onlyvisible --name '^円周率$' >/dev/null; }
    wait_for box_closed || fail "the box did not close"
    size_of() { stat -c %s "$work/run/$1"; }
    [ "$(size_of pi.dat)" -eq 11128 ] || fail "pi.dat has $(size_of pi.dat) bytes"
    [ "$(size_of pi.log)" -eq 75 ] || fail "pi.log has $(size_of pi.log) bytes"
    [ ! -e "$work/run/pai.dat" ] || fail "pai.dat is still there"
    head -c 12 "$work/run/pi.log" | iconv -f CP932 -t UTF-8 | grep -qx '   10000桁を' ||
      fail "pi.log does not begin with the digit count"
    [ "$(wc -l <"$work/run/pi-history.csv")" -eq 2 ] ||
      fail "pi-history.csv does not hold a header and one line"
    best=$(head -n1 "$work/run/kiroku.dat" | tr -d '\r')
    [[ "$best" =~ ^[0-9]+$ ]] || fail "no best time recorded: '$best'"
    "$close_window" "$window"
    expected=0
    ;;
  *) fail "unknown mode $mode" ;;
esac

status=0
wait "$program_pid" || status=$?
program_pid=
[ "$status" -eq "$expected" ] || fail "exit status $status, expected $expected"
if [ -n "${holder_pid:-}" ]; then
  touch "$work/release"
  wait "$holder_pid" || fail "the other run failed"
fi

if [ "$mode" = compute ]; then
  echo "ok: $mode, exit status $status, pi.dat, pi.log and kiroku.dat written"
  exit 0
fi
leftovers=$(ls -A "$work/run")
[ -z "$leftovers" ] || fail "files left behind: $leftovers"
echo "ok: $mode, exit status $status, no files left"
