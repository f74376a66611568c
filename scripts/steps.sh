# Sourced by scripts/test.sh and scripts/test-windows.sh, whose runs are a
# row of steps: each step's time in seconds is printed when it ends, and a
# table of all of them at the end.
#
#   source scripts/steps.sh
#   trap steps_finish EXIT     # the table, also after a failure
#   step "optimised build"     # ends the step before and starts this one
#
# The finished steps are kept in the file DORVANE_STEP_TIMES, one
# "SECONDS<TAB>NAME" line each. A script run by another that sources this
# file too adds its steps to the caller's file, and its caller prints them.

step_name=
step_began=0
steps_own_file=
if [ -z "${DORVANE_STEP_TIMES:-}" ]; then
  DORVANE_STEP_TIMES=$(mktemp)
  export DORVANE_STEP_TIMES
  steps_own_file=1
fi

step() {
  end_step
  step_name=$1
  step_began=$SECONDS
  echo "== $1"
}

end_step() {
  [ -n "$step_name" ] || return 0
  local seconds=$((SECONDS - step_began))
  echo "-- $step_name: $seconds s"
  printf '%s\t%s\n' "$seconds" "$step_name" >>"$DORVANE_STEP_TIMES"
  step_name=
}

# Ends the last step; the script that made the file prints the time of
# each step and of the whole, and removes the file.
steps_finish() {
  end_step
  [ -n "$steps_own_file" ] || return 0
  echo
  echo "seconds per step:"
  awk -F '\t' '{ printf "%6d  %s\n", $1, $2 }' "$DORVANE_STEP_TIMES"
  printf '%6d  %s\n' "$SECONDS" "all"
  rm -f "$DORVANE_STEP_TIMES"
}
