# Sourced by the scripts that drive a real window: a private Xvfb display
# and, when asked, the Openbox window manager on it, and Wine on that display.
#
#   source tests/support/x_display.sh
#   open_display [--window-manager]   # sets work, exports DISPLAY
#   start_wine                        # when the program runs under Wine
#   (cd "$work/run" && exec program) & program_pid=$!
#
# open_display makes a fresh folder $work (with an empty $work/run to run
# the program in) and installs an EXIT trap that ends, in this order, the
# program whose id is in program_pid, Wine, the window manager and the
# display, and removes $work.

x_display_pids=()
x_display_wine=
work=
program_pid=

fail() { echo "FAIL: $*" >&2; exit 1; }

# Polls a command until it succeeds, for up to 20 s however long each try
# takes (reading a window under Wine starts a program).
wait_for() {
  local deadline=$((SECONDS + 20))
  until "$@"; do
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.05
  done
}

# Xvfb picks a free display itself and writes its number once it is ready.
start_display() {
  local dir=$1
  mkdir -p "$dir"
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$dir/display" \
    2>"$dir/log" &
  x_display_pids+=($!)
  wait_for test -s "$dir/display" || fail "Xvfb did not start: $(cat "$dir/log")"
  export DISPLAY=":$(cat "$dir/display")"
}

# Openbox runs the --startup command once it manages windows; a window
# mapped before that may be missed.
start_window_manager() {
  local dir=$1
  XDG_CONFIG_HOME="$dir" XDG_CACHE_HOME="$dir" \
    openbox --sm-disable --startup "touch $dir/wm-ready" \
    >"$dir/wm.log" 2>&1 &
  x_display_pids+=($!)
  wait_for test -e "$dir/wm-ready" ||
    fail "Openbox did not start: $(cat "$dir/wm.log")"
}

stop_display() {
  local pid
  for pid in "${x_display_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  x_display_pids=()
}

open_display() {
  work=$(mktemp -d)
  trap close_display EXIT
  mkdir "$work/run"
  start_display "$work/x"
  if [ "${1:-}" = --window-manager ]; then start_window_manager "$work/x"; fi
}

# The program first, the display last.
close_display() {
  if [ -n "$program_pid" ]; then kill "$program_pid" 2>/dev/null || true; fi
  program_pid=
  if [ -n "$x_display_wine" ]; then stop_wine; fi
  stop_display
  rm -rf "$work"
}

# Wine on the display: the prefix WINEPREFIX (made when missing) gets a
# wineserver of its own, started after the display, so that Wine's desktop
# belongs to it. Two tests of one prefix must not run at the same time.
start_wine() {
  export WINEDEBUG=-all
  export WINEDLLOVERRIDES="mscoree,mshtml="
  [ -n "${WINEPREFIX:-}" ] || fail "WINEPREFIX is not set"
  wineserver --kill >/dev/null 2>&1 || true
  x_display_wine=1
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    wineboot --init >/dev/null 2>&1 || fail "cannot make the prefix $WINEPREFIX"
  fi
}

stop_wine() { wineserver --kill >/dev/null 2>&1 || true; }
