#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine and runs every test: the format of every
# C++ file, the optimised build with all tests, the unit tests again under
# AddressSanitizer and UndefinedBehaviorSanitizer, and a bounded fuzzing run
# of the record loader. Stops at the first step that fails, with its status.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

jobs=$(nproc)
passed=0
failed=0
skipped=0

# Runs ctest with the given arguments and adds the counts of its JUnit report
# to the totals; a run with failures ends the script with ctest's status,
# after the totals so far.
run_ctest() {
  local report status=0
  report=$(mktemp)
  ctest "$@" --output-junit "$report" || status=$?
  # The report opens with <testsuite tests="N" failures="F" disabled="D"
  # skipped="S" ...>, one attribute a line, before any test case.
  local tests failures disabled skips
  tests=$(attribute tests "$report")
  failures=$(attribute failures "$report")
  disabled=$(attribute disabled "$report")
  skips=$(attribute skipped "$report")
  rm -f "$report"
  if [ -z "$tests" ] || [ -z "$failures" ]; then
    echo "test.sh: ctest wrote no JUnit report" >&2
    exit "$((status == 0 ? 1 : status))"
  fi
  skips=$((${disabled:-0} + ${skips:-0}))
  passed=$((passed + tests - failures - skips))
  failed=$((failed + failures))
  skipped=$((skipped + skips))
  if [ "$status" -ne 0 ]; then
    summary
    exit "$status"
  fi
}

# The first value of an attribute in an XML file.
attribute() {
  grep -m1 -o "$1=\"[0-9]*\"" "$2" | grep -o '[0-9][0-9]*' || true
}

summary() {
  echo
  echo "all: $passed passed, $failed failed$([ "$skipped" -eq 0 ] || echo ", $skipped skipped")"
}

echo "== format (clang-format $(clang-format --version | grep -o '[0-9][0-9.]*' | head -n1))"
git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run --Werror
echo "every C++ file is formatted"

echo "== optimised build, all tests"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build -j "$jobs"
run_ctest --test-dir build --output-on-failure -j "$jobs"

echo "== unit tests under AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DDORVANE_SANITIZE=ON -DDORVANE_BUILD_GUI=OFF
cmake --build build-sanitize -j "$jobs"
run_ctest --test-dir build-sanitize --output-on-failure -j "$jobs" -L unit

echo "== fuzzing the record loader (bounded)"
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_CXX_COMPILER=clang++ -DDORVANE_BUILD_GUI=OFF \
  -DDORVANE_BUILD_BENCH=OFF -DDORVANE_BUILD_FUZZERS=ON -DBUILD_TESTING=ON
cmake --build build-fuzz -j "$jobs" --target fuzz_record_loader
if bash tests/files/fuzz/run.sh build-fuzz/tests/files/fuzz/fuzz_record_loader; then
  passed=$((passed + 1))
else
  status=$?
  failed=$((failed + 1))
  summary
  exit "$status"
fi

# The totals count the CTest tests of both builds and the fuzzing run.
summary
