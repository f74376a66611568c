#!/usr/bin/env bash
# The window program asked for its help: "/?", "-h" and "--help" print the
# usage text on standard output and end with status 0, without a window
# (there is no display to open one on). Standard output that cannot be
# written ends it with status 1. "--version" prints the name and version;
# without a display the program says so, naming dorvane-cli, and ends with
# status 1 (not Qt's abort).
#
# Usage: help_test.sh DORVANE
set -euo pipefail
program=$1
fail() { echo "FAIL: $*" >&2; exit 1; }

for option in '/?' -h --help; do
  status=0
  output=$(env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb \
    timeout 30 "$program" "$option" 2>&1) || status=$?
  [ "$status" -eq 0 ] || fail "$option: exit status $status: $output"
  grep -q '^使い方: dorvane \[/? | -h | --help\]$' <<<"$output" ||
    fail "$option: no usage line: $output"
  grep -q 'dorvane-cli' <<<"$output" || fail "$option: no dorvane-cli: $output"
done

status=0
output=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM \
  timeout 30 "$program" --version 2>&1) || status=$?
[ "$status" -eq 0 ] || fail "--version: exit status $status: $output"
grep -qx 'dorvane [0-9]*\.[0-9]*\.[0-9]*' <<<"$output" ||
  fail "--version: $output"

for platform in '' xcb; do
  status=0
  output=$(env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=$platform \
    timeout 30 "$program" 2>&1 >/dev/null) || status=$?
  [ "$status" -eq 1 ] || fail "no display ($platform): status $status: $output"
  grep -q '^dorvane: no display .*dorvane-cli' <<<"$output" ||
    fail "no display ($platform): $output"
done

status=0
env -u DISPLAY QT_QPA_PLATFORM=xcb timeout 30 "$program" --help \
  >/dev/full 2>/dev/null || status=$?
[ "$status" -eq 1 ] || fail "--help to a full device: exit status $status"
echo "PASS"
