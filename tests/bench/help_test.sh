#!/usr/bin/env bash
# dorvane-bench asked for its help and its version answers at once, without
# measuring anything; an unknown option is named, with exit status 2.
#
# Usage: help_test.sh DORVANE_BENCH
set -euo pipefail
program=$1
fail() { echo "FAIL: $*" >&2; exit 1; }

for option in --help -h; do
  output=$(timeout 10 "$program" "$option") || fail "$option: status $?"
  grep -q '^Usage: dorvane-bench ' <<<"$output" || fail "$option: $output"
  grep -q -- '--gmp-million' <<<"$output" || fail "$option: $output"
done
output=$(timeout 10 "$program" --version) || fail "--version: status $?"
grep -qx 'dorvane-bench [0-9]*\.[0-9]*\.[0-9]*' <<<"$output" ||
  fail "--version: $output"
status=0
output=$(timeout 10 "$program" --fast 2>&1) || status=$?
[ "$status" -eq 2 ] || fail "--fast: status $status"
grep -q "^dorvane-bench: unknown option '--fast'" <<<"$output" ||
  fail "--fast: $output"
echo "PASS"
