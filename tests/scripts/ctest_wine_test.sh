#!/usr/bin/env bash
# scripts/ctest-wine.sh against a test project of its own (a hand-written
# CTestTestfile.cmake): a test that failed because Wine lost its wineserver,
# or that failed printing nothing (Wine did not start it), runs once more, a
# test that failed its own check does not, and the report
# counts each test once, by its last run.
# Usage: ctest_wine_test.sh PATH/TO/ctest-wine.sh
set -euo pipefail
ctest_wine=$1

fail() { echo "FAIL: $*" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

lost="echo 'wine client error:3c: recvmsg: Connection reset by peer'"
# A test that counts its runs in runs/NAME and then runs its command (no
# double quotes in it).
fake_test() {
  printf 'add_test(%s "bash" "-c" "echo x >> %s/runs/%s; %s")\n' \
    "$1" "$work" "${1//\//_}" "$2"
}
# The number of runs of a test.
runs() { [ -f "$work/runs/${1//\//_}" ] && wc -l <"$work/runs/${1//\//_}" || echo 0; }
attribute() { grep -m1 -o "$1=\"[0-9]*\"" "$2" | grep -o '[0-9][0-9]*'; }

# Runs ctest-wine.sh on a project of the given tests; sets status.
run_project() {
  rm -rf "$work/project" "$work/runs" "$work/report.xml"
  mkdir -p "$work/project" "$work/runs"
  local t
  for t in "$@"; do echo "$t"; done >"$work/project/CTestTestfile.cmake"
  status=0
  bash "$ctest_wine" "$work/report.xml" --test-dir "$work/project" \
    >"$work/out.txt" 2>&1 || status=$?
}

# The lost connection once, then a pass; a test name with regular
# expression characters that another name contains; Wine's message in a test
# that passed, which is no reason to run it again.
run_project \
  "$(fake_test passes "$lost")" \
  "$(fake_test 'wine/lost.once' "[ -f $work/runs/seen ] || { touch $work/runs/seen; $lost; exit 1; }")" \
  "$(fake_test 'wine/lost.once.more' 'echo fine')"
[ "$status" -eq 0 ] || fail "exit status $status after a rerun that passed: $(cat "$work/out.txt")"
[ "$(runs passes)" -eq 1 ] || fail "a passing test ran $(runs passes) times"
[ "$(runs wine/lost.once)" -eq 2 ] || fail "the lost test ran $(runs wine/lost.once) times"
[ "$(runs wine/lost.once.more)" -eq 1 ] || fail "the rerun ran another test"
[ "$(attribute tests "$work/report.xml")" -eq 3 ] || fail "report: $(cat "$work/report.xml")"
[ "$(attribute failures "$work/report.xml")" -eq 0 ] || fail "report: $(cat "$work/report.xml")"
grep -q 'name="wine/lost.once" classname="wine/lost.once" time="[0-9.]*" status="run"' \
  "$work/report.xml" || fail "the report keeps the first run: $(cat "$work/report.xml")"

# A test that Wine did not start (it failed printing nothing) once, then a
# pass.
run_project \
  "$(fake_test silent.once "[ -f $work/runs/quiet ] || { touch $work/runs/quiet; exit 1; }")"
[ "$status" -eq 0 ] || fail "exit status $status after a silent failure's rerun passed: $(cat "$work/out.txt")"
[ "$(runs silent.once)" -eq 2 ] || fail "the silent test ran $(runs silent.once) times"
[ "$(attribute failures "$work/report.xml")" -eq 0 ] || fail "report: $(cat "$work/report.xml")"

# A failed check is not run again; a test that loses the connection twice,
# or fails silently twice, fails.
run_project \
  "$(fake_test check 'echo FAIL: memo; exit 1')" \
  "$(fake_test lost.always "$lost; exit 1")" \
  "$(fake_test silent.always 'exit 1')"
[ "$status" -ne 0 ] || fail "exit status 0 with three failures"
[ "$(runs check)" -eq 1 ] || fail "a failed check ran $(runs check) times"
[ "$(runs lost.always)" -eq 2 ] || fail "the lost test ran $(runs lost.always) times"
[ "$(runs silent.always)" -eq 2 ] || fail "the silent test ran $(runs silent.always) times"
[ "$(attribute tests "$work/report.xml")" -eq 3 ] || fail "report: $(cat "$work/report.xml")"
[ "$(attribute failures "$work/report.xml")" -eq 3 ] || fail "report: $(cat "$work/report.xml")"

echo "ok: only the tests that Wine failed ran again, and the report counts each once"
