#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine and runs every test: the format of every
# C++ file, the optimised build with all tests, the unit tests again under
# AddressSanitizer and UndefinedBehaviorSanitizer, and a bounded fuzzing run
# of the record loader, the threaded unit tests under ThreadSanitizer,
# then the Windows build under Wine
# (scripts/test-windows.sh). Stops at the first step that fails, with its
# status. Prints how long each step took, in a table at the end.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/steps.sh
trap steps_finish EXIT

step "setup"
bash scripts/setup.sh

jobs=$(nproc)
# The builds go through ccache (scripts/setup.sh installs it), which serves
# a rerun, here or on a CI machine that keeps ~/.cache/ccache, from its cache.
launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
passed=0
failed=0
skipped=0

# Adds the counts of a CTest JUnit report to the totals; fails when the file
# is not such a report.
add_report() {
  # The report opens with <testsuite tests="N" failures="F" disabled="D"
  # skipped="S" ...>, one attribute a line, before any test case.
  local tests failures disabled skips
  tests=$(attribute tests "$1")
  failures=$(attribute failures "$1")
  disabled=$(attribute disabled "$1")
  skips=$(attribute skipped "$1")
  if [ -z "$tests" ] || [ -z "$failures" ]; then
    return 1
  fi
  skips=$((${disabled:-0} + ${skips:-0}))
  passed=$((passed + tests - failures - skips))
  failed=$((failed + failures))
  skipped=$((skipped + skips))
}

# Runs ctest with the given arguments and adds the counts of its JUnit report
# to the totals; a run with failures ends the script with ctest's status,
# after the totals so far.
run_ctest() {
  local report status=0
  report=$(mktemp)
  ctest "$@" --output-junit "$report" || status=$?
  if ! add_report "$report"; then
    rm -f "$report"
    echo "test.sh: ctest wrote no JUnit report" >&2
    exit "$((status == 0 ? 1 : status))"
  fi
  rm -f "$report"
  if [ "$status" -ne 0 ]; then
    summary
    exit "$status"
  fi
}

# The first value of an attribute in an XML file.
attribute() {
  grep -m1 -o "$1=\"[0-9]*\"" "$2" | grep -o '[0-9][0-9]*' || true
}

# The names among the given targets that the build in $1 has.
present_targets() {
  local dir=$1 target
  shift
  for target in "$@"; do
    if ninja -C "$dir" -t query "$target" >/dev/null 2>&1; then
      echo "$target"
    fi
  done
}

summary() {
  echo
  echo "all: $passed passed, $failed failed$([ "$skipped" -eq 0 ] || echo ", $skipped skipped")"
}

step "format (clang-format $(clang-format --version | grep -o '[0-9][0-9.]*' | head -n1))"
git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run --Werror
echo "every C++ file is formatted"

step "optimised build"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release "${launcher[@]}"
cmake --build build -j "$jobs"
step "optimised build: all tests"
run_ctest --test-dir build --output-on-failure -j "$jobs"

step "sanitizer build"
cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DDORVANE_SANITIZE=ON -DDORVANE_BUILD_GUI=OFF "${launcher[@]}"
# Only what the unit tests run: their executables, as the optimised build's
# CTest names them (each is a target of the same name).
mapfile -t unit_targets < <(ctest --test-dir build -L unit --show-only=json-v1 |
  python3 -c 'import json, os, sys
build = os.path.realpath("build") + os.sep
for name in sorted({os.path.basename(t["command"][0])
                    for t in json.load(sys.stdin)["tests"]
                    if t.get("command") and
                    os.path.realpath(t["command"][0]).startswith(build)}):
    print(name)')
# A test that a sanitizer build leaves out (one with its own pthread_create)
# is not built there.
mapfile -t unit_targets < <(present_targets build-sanitize "${unit_targets[@]}")
[ "${#unit_targets[@]}" -gt 0 ] || { echo "test.sh: no unit tests found" >&2; exit 1; }
cmake --build build-sanitize -j "$jobs" --target "${unit_targets[@]}"
step "unit tests under AddressSanitizer and UndefinedBehaviorSanitizer"
# The slow ones (ten million digits) run the same code as the smaller counts
# and are compared in the optimised build above.
run_ctest --test-dir build-sanitize --output-on-failure -j "$jobs" -L unit -LE slow

step "thread sanitizer build"
# The threaded unit tests (label threads) again under ThreadSanitizer, for
# races in our own code; GMP's own reads and writes are not instrumented,
# which is why those tests also compare every digit.
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DDORVANE_SANITIZE_THREADS=ON -DDORVANE_BUILD_GUI=OFF "${launcher[@]}"
mapfile -t thread_targets < <(ctest --test-dir build -L threads --show-only=json-v1 |
  python3 -c 'import json, os, sys
build = os.path.realpath("build") + os.sep
for name in sorted({os.path.basename(t["command"][0])
                    for t in json.load(sys.stdin)["tests"]
                    if t.get("command") and
                    os.path.realpath(t["command"][0]).startswith(build)}):
    print(name)')
mapfile -t thread_targets < <(present_targets build-tsan "${thread_targets[@]}")
[ "${#thread_targets[@]}" -gt 0 ] || { echo "test.sh: no threaded tests found" >&2; exit 1; }
cmake --build build-tsan -j "$jobs" --target "${thread_targets[@]}"
step "threaded unit tests under ThreadSanitizer"
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
  run_ctest --test-dir build-tsan --output-on-failure -j "$jobs" -L threads -LE slow

step "fuzzing build"
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_CXX_COMPILER=clang++ -DDORVANE_BUILD_GUI=OFF \
  -DDORVANE_BUILD_BENCH=OFF -DDORVANE_BUILD_FUZZERS=ON -DBUILD_TESTING=ON \
  "${launcher[@]}"
cmake --build build-fuzz -j "$jobs" --target fuzz_record_loader
step "fuzzing the record loader (bounded)"
if bash tests/files/fuzz/run.sh build-fuzz/tests/files/fuzz/fuzz_record_loader; then
  passed=$((passed + 1))
else
  status=$?
  failed=$((failed + 1))
  summary
  exit "$status"
fi

step "the Windows build under Wine"
# scripts/test-windows.sh runs the Windows tests through CTest, whose report
# adds to the totals, then compares dorvane-cli.exe's files with Linux's: one
# more step, counted like the fuzzing run.
windows_report=$PWD/build-windows/ctest-junit.xml
rm -f "$windows_report"
failed_before=$failed
status=0
DORVANE_WINDOWS_JUNIT=$windows_report bash scripts/test-windows.sh || status=$?
if [ -f "$windows_report" ] && ! add_report "$windows_report"; then
  echo "test.sh: the Windows ctest wrote no JUnit report" >&2
  status=$((status == 0 ? 1 : status))
fi
if [ "$status" -ne 0 ]; then
  # A failure that no Windows test reported is the comparison's (or the
  # build's).
  [ "$failed" -ne "$failed_before" ] || failed=$((failed + 1))
  summary
  exit "$status"
fi
passed=$((passed + 1))

# The totals count the CTest tests of the three builds, the fuzzing run and
# the Windows file comparison.
summary
