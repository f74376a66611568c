#!/usr/bin/env bash
# Runs the real dorvane.exe under Wine on a private Xvfb display with
# Openbox, in a fresh empty working folder, and drives its window with
# xdotool. Wine drops xdotool's "key --window", so keys go to the focused
# window after windowfocus, and buttons are clicked with the mouse. What the
# window and its boxes show is read with window_text.exe (WM_GETTEXT).
#
# Usage: wine_window_test.sh DORVANE_EXE WINDOW_TEXT_EXE MODE [FILE]
#   close-window: closes the window with Alt+F4; exit status 0.
#   exit-button:  clicks "終了"; exit status 1.
#   no-selection: clicks "計算" with nothing chosen: the box "円周率" asks
#                 for a digit count, is confirmed, and no file but
#                 kiroku.dat appears.
#   compute:      clicks into the drop-down's text field and presses Down,
#                 which shows the first item (10000), clicks "計算", waits for
#                 the completion box "円周率" and confirms it; the memo shows
#                 the four lines of a run, pi.dat equals FILE byte for byte,
#                 pai.dat is gone, and pi.log and kiroku.dat hold the run;
#                 the status line ends with 検証済み, also in a window made
#                 narrower than the line.
#   records:      clicks "記録": the memo lists the ten records, no box comes
#                 up and only kiroku.dat appears (ten lines "-1").
#   tab-order:    walks the tab order from 計算, which has the focus at the
#                 start, with Tab all the way round (Memo1, the drop-down,
#                 記録, 終了, Memo2, 計算) and back with Shift+Tab, typing into
#                 each text area each time it is entered: the keys reach the
#                 text area that has the focus, where its caret was.
#   screenshot:   computes 10000 digits as in compute, then saves the screen
#                 around the window to FILE (a PNG).
#   help:         starts the program with "/?", "-h" and "--help" in turn:
#                 each time a box "円周率" shows the usage text, and once it is
#                 confirmed the program ends with status 0; no file appears.
#   wait-for-lock: FILE is hold_folder_lock.exe, which holds the folder's
#                 lock as another run would. Computes as in compute: the
#                 window goes on answering and its memo says that it waits
#                 for another run; once the holder lets go, the computation
#                 runs and ends with the completion box.
#   close-while-waiting: as wait-for-lock up to the waiting line, then
#                 closes the window with Alt+F4: status 0 while the other
#                 run still holds the lock, and no file of the program.
# WINEPREFIX names the prefix these tests use (see start_wine in
# tests/support/x_display.sh), which prepare_window_prefix.sh has given the
# font replacements and FontLink entries.
set -euo pipefail
program=$1
window_text=$2
mode=$3
file=${4:-}

source "$(dirname "$0")/../../support/x_display.sh"

# Without a window manager every window destruction under Wine takes 2 s,
# and a Return in a box is sometimes lost.
open_display --window-manager
start_wine

files() { (cd "$work/run" && ls); }
# The visible windows whose title matches the pattern, one id a line,
# nothing when there is none. xdotool walks the tree of windows with
# XQueryTree; a window that Wine destroys meanwhile (a program that ends, a
# box that closes, Wine's own helper windows) ends that walk with an X error
# (BadWindow), which tells nothing of the windows asked for: such a search
# is made again.
visible_windows() {
  local found tries=0
  while :; do
    found=$(xdotool search --onlyvisible --name "$1" 2>"$work/search-errors") ||
      true
    grep -q '^X Error' "$work/search-errors" || break
    tries=$((tries + 1))
    [ "$tries" -lt 100 ] || fail "xdotool: $(cat "$work/search-errors")"
  done
  [ -z "$found" ] || printf '%s\n' "$found"
}
# Waits up to 60 s (Wine may take long to start under load) for a visible
# window whose title matches the pattern, and prints the first one's id.
await_window() {
  local deadline=$((SECONDS + 60)) found
  until found=$(visible_windows "$1" | head -n1) && [ -n "$found" ]; do
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.05
  done
  printf '%s\n' "$found"
}
expect_exit() {
  local status=0
  wait "$program_pid" || status=$?
  program_pid=
  [ "$status" -eq "$1" ] || fail "exit status $status, expected $1"
}

if [ "$mode" = help ]; then
  for option in '/?' -h --help; do
    (cd "$work/run" && exec timeout 60 wine "$program" "$option") &
    program_pid=$!
    box=$(await_window '^円周率$') || fail "$option: no box titled 円周率"
    text=$(wine "$window_text" lone-box) || fail "$option: cannot read the box"
    grep -q '^使い方: dorvane \[/? | -h | --help\]$' <<<"$text" ||
      fail "$option: the box shows: $text"
    grep -q 'dorvane-cli --help' <<<"$text" || fail "$option: $text"
    xdotool windowfocus --sync "$box" key Return
    expect_exit 0
  done
  [ -z "$(files)" ] || fail "files: $(files)"
  echo "PASS: $mode"
  exit 0
fi

# Another run that holds the folder's lock.
if [ "$mode" = wait-for-lock ] || [ "$mode" = close-while-waiting ]; then
  (cd "$work/run" && exec timeout 120 wine "$file") &
  holder_pid=$!
  wait_for test -e "$work/run/held" || fail "the lock holder did not start"
fi

(cd "$work/run" && exec timeout 120 wine "$program") &
program_pid=$!

window=$(await_window '^Dorvane$') || fail "no visible window named Dorvane"

# Clicks the middle of a control given by its place in the client area.
click_at() { xdotool mousemove --window "$window" "$1" "$2" click 1; }
click_compute() { click_at 500 108; }
click_records() { click_at 500 180; }
click_exit() { click_at 500 252; }
# The memo Memo1 (40,16 401x401), as lines without their CR.
memo_lines() { wine "$window_text" control 100 100 | tr -d '\r'; }
# The memo changes on the window's next turn after a click or a box, for
# which no event tells: these wait for what it should come to show.
memo_is() { [ "$(memo_lines)" = "$1" ]; }
memo_has_line() { [ "$(memo_lines | sed -n "$1p")" = "$2" ]; }

box_shown() { [ -n "$(visible_windows '^円周率$')" ]; }
# Waits for the box, checks its text, and confirms it with Return.
confirm_box() {
  local box text
  box=$(await_window '^円周率$') || fail "no box titled 円周率"
  text=$(wine "$window_text" box) || fail "cannot read the box"
  [ "$text" = "$(printf '円周率\n%s' "$1")" ] || fail "the box shows: $text"
  xdotool windowfocus --sync "$box" key Return
  wait_for eval '! box_shown' || fail "the box did not close"
}
close_and_expect() {
  xdotool windowfocus --sync "$window" key alt+F4
  expect_exit 0
}
start_10000() {
  click_at 480 42
  xdotool key Down
  click_compute
}
compute_10000() {
  start_10000
  confirm_box "計算が終了しました。"
}
# Reading the memo is a message to the window: a window that waits by
# blocking its thread would not answer.
waiting_line="同じフォルダの別の計算の終了を待っています。"
await_waiting_line() {
  start_10000
  wait_for memo_is "$waiting_line" || fail "memo: $(memo_lines)"
  ! box_shown || fail "a box came up"
  [ "$(files)" = held ] || fail "files: $(files)"
}
release_holder() {
  touch "$work/run/release"
  wait "$holder_pid" || fail "the lock holder failed"
}

case $mode in
  close-window)
    close_and_expect
    ;;
  exit-button)
    click_exit
    expect_exit 1
    ;;
  no-selection)
    click_compute
    confirm_box "桁数を設定してください。"
    [ "$(files)" = kiroku.dat ] || fail "files: $(files)"
    close_and_expect
    ;;
  compute)
    compute_10000
    wait_for memo_has_line 4 "計算結果をpi.datに出力しました。" ||
      fail "memo: $(memo_lines)"
    memo=$(memo_lines)
    time_line='^ {3}[0-9]時間 [0-9]{2}分 [0-9]{2}秒 '
    grep -Eqx '計算開始日時：[A-Z][a-z]{2} [A-Z][a-z]{2} [0-9 ][0-9] [0-9]{2}:[0-9]{2}:[0-9]{2} [0-9]{4} ' \
      <<<"$(sed -n 1p <<<"$memo")" || fail "memo line 1: $memo"
    grep -Eqx "$time_line     ５の除算を終了。" <<<"$(sed -n 2p <<<"$memo")" ||
      fail "memo line 2: $memo"
    grep -Eqx "$time_line ２３９の除算を終了。" <<<"$(sed -n 3p <<<"$memo")" ||
      fail "memo line 3: $memo"
    [ "$(sed -n 4p <<<"$memo")" = "計算結果をpi.datに出力しました。" ] ||
      fail "memo line 4: $memo"
    [ "$(wc -l <<<"$memo")" -eq 4 ] || fail "memo: $memo"
    cmp "$file" "$work/run/pi.dat" || fail "pi.dat differs"
    [ ! -e "$work/run/pai.dat" ] || fail "pai.dat left behind"
    [ "$(wc -l <"$work/run/pi.log")" -eq 1 ] || fail "pi.log"
    grep -Eq $'^[0-9]+\r$' <(head -n1 "$work/run/kiroku.dat") || fail "no record"
    # The status line (Label3, 40,437 505x12) ends with the verdict, also
    # once the window is narrower than the line.
    status_line() { wine "$window_text" control 100 443; }
    wait_for eval '[[ "$(status_line)" == 10000桁*検証済み ]]' ||
      fail "status line: $(status_line)"
    xdotool windowsize --sync "$window" 300 480
    wait_for eval '[[ "$(status_line)" == *検証済み ]] &&
      [[ "$(status_line)" != *最速* ]]' || fail "status line: $(status_line)"
    close_and_expect
    ;;
  records)
    click_records
    expected=$(for n in 1 2 3 4 5 6 7 8 9 10; do
      printf '%5d万桁  -- まだ未計算です。\n' "$n"
    done)
    wait_for memo_is "$expected" || fail "memo: $(memo_lines)"
    ! box_shown || fail "a box came up"
    [ "$(files)" = kiroku.dat ] || fail "files: $(files)"
    [ "$(tr -d '\r' <"$work/run/kiroku.dat" | grep -c '^-1$')" -eq 10 ] ||
      fail "kiroku.dat"
    close_and_expect
    ;;
  tab-order)
    # Each control by its top left corner in the client area.
    declare -A corner=([Button1]=456,88 [Memo1]=40,16 [ComboBox1]=456,32
      [Button2]=456,160 [Button3]=456,232 [Memo2]=456,304)
    focus_at() { [ "$(wine "$window_text" focus)" = "${corner[$1]}" ]; }
    # The focus moves on the window's next turn after a key.
    expect_focus() {
      wait_for focus_at "$1" ||
        fail "$2: the focus is at $(wine "$window_text" focus), not on $1"
    }
    # Memo2's text, its seven lines each ending in CR LF; an x marks
    # its end, which the shell would otherwise cut.
    memo2_text() { wine "$window_text" control 500 360; echo x; }
    formula=$(memo2_text)
    [[ $formula == マチンの公式$'\r\n'*$'計算します \r\nx' ]] ||
      fail "Memo2: $formula"
    xdotool windowfocus --sync "$window"
    expect_focus Button1 "at the start"
    # Presses the key once for each control named, which must then have the
    # focus; NAME:TEXT also types TEXT there.
    walk() {
      local key=$1 step
      shift
      for step in "$@"; do
        xdotool key "$key"
        expect_focus "${step%%:*}" "$key to ${step%%:*}"
        if [[ $step == *:* ]]; then xdotool type "${step#*:}"; fi
      done
    }
    walk Tab Memo1:ab ComboBox1 Button2 Button3 Memo2:xy Button1
    walk shift+Tab Memo2:z Button3 Button2 ComboBox1 Memo1:c Button1
    wait_for memo_is abc || fail "Memo1: $(memo_lines)"
    # Typed where the caret was: after the last line.
    wait_for eval '[ "$(memo2_text)" = "${formula%x}xyzx" ]' ||
      fail "Memo2: $(memo2_text)"
    close_and_expect
    ;;
  screenshot)
    compute_10000
    wait_for memo_has_line 4 "計算結果をpi.datに出力しました。" ||
      fail "memo: $(memo_lines)"
    # Time for Wine to paint what the memo holds.
    sleep 1
    import -window root -crop 600x500+213+248 "$file"
    close_and_expect
    ;;
  wait-for-lock)
    await_waiting_line
    release_holder
    confirm_box "計算が終了しました。"
    wait_for memo_has_line 4 "計算結果をpi.datに出力しました。" ||
      fail "memo: $(memo_lines)"
    [ "$(wc -l <<<"$(memo_lines)")" -eq 4 ] || fail "memo: $(memo_lines)"
    cmp -s "$work/run/pi.dat" /dev/null && fail "empty pi.dat"
    close_and_expect
    ;;
  close-while-waiting)
    await_waiting_line
    close_and_expect
    [ "$(files)" = held ] || fail "files: $(files)"
    release_holder
    ;;
  *)
    fail "unknown mode $mode"
    ;;
esac
echo "PASS: $mode"
