#!/usr/bin/env bash
# Runs the real dorvane.exe under Wine on a private Xvfb display with
# Openbox, in a fresh empty working folder, and drives its window with
# xdotool. Wine drops xdotool's "key --window", so keys go to the focused
# window after windowfocus, and buttons are clicked with the mouse.
#
# Usage: wine_window_test.sh DORVANE_EXE REG_FILE MODE [REFERENCE_PI_DAT]
#   close-window: closes the window with Alt+F4; exit status 0.
#   exit-button:  clicks "終了"; exit status 1.
#   no-selection: clicks "計算" with nothing chosen: the box "円周率" comes up,
#                 is confirmed, and no file but kiroku.dat appears.
#   compute:      clicks into the drop-down's text field and presses Down,
#                 which shows the first item (10000), clicks "計算", waits for
#                 the completion box "円周率", confirms it; pi.dat must equal
#                 REFERENCE_PI_DAT byte for byte, pai.dat must be gone, and
#                 pi.log and kiroku.dat must hold the run.
#   records:      clicks "記録" twice; no box comes up and only kiroku.dat
#                 appears (ten lines "-1").
#   screenshot:   saves the screen with the window to REFERENCE_PI_DAT's
#                 place (the fourth argument names the PNG file).
# WINEPREFIX must name a prefix made for the tests; the registry file (the
# font replacements and FontLink entries) is imported into it first.
set -euo pipefail
program=$1
reg=$2
mode=$3
reference=${4:-}

[ -n "${WINEPREFIX:-}" ] || { echo "FAIL: WINEPREFIX is not set" >&2; exit 1; }
export WINEDEBUG=-all

work=$(mktemp -d)
pids=()
program_pid=
cleanup() {
  [ -n "$program_pid" ] && kill "$program_pid" 2>/dev/null || true
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# Polls a command (up to 20 s) until it succeeds.
wait_for() {
  for _ in $(seq 400); do
    "$@" && return 0
    sleep 0.05
  done
  return 1
}

wine regedit /S "$(winepath -w "$reg")"

mkdir "$work/x" "$work/run"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/x/display" \
  2>"$work/x/log" &
pids+=($!)
wait_for test -s "$work/x/display" || fail "Xvfb did not start"
export DISPLAY=":$(cat "$work/x/display")"
# Without a window manager every window destruction under Wine takes 2 s,
# and a Return in a box is sometimes lost.
XDG_CONFIG_HOME="$work/x" XDG_CACHE_HOME="$work/x" \
  openbox --sm-disable --startup "touch $work/x/wm-ready" \
  >"$work/x/wm.log" 2>&1 &
pids+=($!)
wait_for test -e "$work/x/wm-ready" || fail "Openbox did not start"

(cd "$work/run" && exec timeout 120 wine "$program") &
program_pid=$!

window=$(timeout 60 xdotool search --sync --onlyvisible --name '^Dorvane$' |
  head -n1) || true
[ -n "$window" ] || fail "no visible window named Dorvane"

# Clicks the middle of a control given by its place in the client area.
click_at() { xdotool mousemove --window "$window" "$1" "$2" click 1; }
click_compute() { click_at 500 108; }
click_records() { click_at 500 180; }
click_exit() { click_at 500 252; }

box_shown() { xdotool search --onlyvisible --name '^円周率$' >/dev/null 2>&1; }
confirm_box() {
  local box
  box=$(timeout 60 xdotool search --sync --onlyvisible --name '^円周率$' |
    head -n1) || true
  [ -n "$box" ] || fail "no box titled 円周率"
  xdotool windowfocus --sync "$box" key Return
  wait_for eval '! box_shown' || fail "the box did not close"
}
expect_exit() {
  local status=0
  wait "$program_pid" || status=$?
  program_pid=
  [ "$status" -eq "$1" ] || fail "exit status $status, expected $1"
}
files() { (cd "$work/run" && ls); }

case $mode in
  close-window)
    xdotool windowfocus --sync "$window" key alt+F4
    expect_exit 0
    ;;
  exit-button)
    click_exit
    expect_exit 1
    ;;
  no-selection)
    click_compute
    confirm_box
    [ "$(files)" = kiroku.dat ] || fail "files: $(files)"
    xdotool windowfocus --sync "$window" key alt+F4
    expect_exit 0
    ;;
  compute)
    click_at 480 42
    xdotool key Down
    click_compute
    confirm_box
    cmp "$reference" "$work/run/pi.dat" || fail "pi.dat differs"
    [ ! -e "$work/run/pai.dat" ] || fail "pai.dat left behind"
    [ "$(wc -l <"$work/run/pi.log")" -eq 1 ] || fail "pi.log"
    [ "$(head -c 3 "$work/run/kiroku.dat")" != "-1" ] || fail "no record"
    xdotool windowfocus --sync "$window" key alt+F4
    expect_exit 0
    ;;
  records)
    click_records
    click_records
    ! box_shown || fail "a box came up"
    [ "$(files)" = kiroku.dat ] || fail "files: $(files)"
    [ "$(tr -d '\r' <"$work/run/kiroku.dat" | grep -c '^-1$')" -eq 10 ] ||
      fail "kiroku.dat"
    xdotool windowfocus --sync "$window" key alt+F4
    expect_exit 0
    ;;
  screenshot)
    sleep 1  # the last paint has no event to wait for
    import -window root -crop 600x500+215+230 "$reference"
    xdotool windowfocus --sync "$window" key alt+F4
    expect_exit 0
    ;;
  *)
    fail "unknown mode $mode"
    ;;
esac
echo "PASS: $mode"
