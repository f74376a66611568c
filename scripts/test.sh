#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine and runs every test: the optimised build
# with all tests, the unit tests again under AddressSanitizer and
# UndefinedBehaviorSanitizer, and a bounded fuzzing run of the record loader.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

jobs=$(nproc)
passed=0

# Runs ctest with the given arguments and adds its count to the total.
run_ctest() {
  local log
  log=$(mktemp)
  ctest "$@" 2>&1 | tee "$log"
  local count
  count=$(sed -n 's/.*tests passed, 0 tests failed out of \([0-9]*\).*/\1/p' "$log")
  rm -f "$log"
  passed=$((passed + ${count:-0}))
}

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
bash tests/files/fuzz/run.sh build-fuzz/tests/files/fuzz/fuzz_record_loader
passed=$((passed + 1))

echo
echo "all: $passed passed, 0 failed"
