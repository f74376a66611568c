#!/usr/bin/env bash
# Prepares the Wine prefix of the window tests (WINEPREFIX) before any of
# them runs: makes it when missing, on a display of its own as the tests do,
# and imports REG_FILE (the font replacements and FontLink entries, without
# which Wine has no font for the Japanese texts the tests measure and show).
# CTest runs it first as the setup of the fixture wine_window_prefix, which
# every test of that prefix requires, whichever of them runs first or alone.
# Usage: prepare_window_prefix.sh REG_FILE
set -euo pipefail
reg=$1
source "$(dirname "$0")/../../support/x_display.sh"

open_display --window-manager
start_wine
wine regedit /S "$(winepath -w "$reg")"
# The registry reaches the prefix's files once its server ends; the tests
# start and stop servers of their own.
replacement=$(wine reg query 'HKCU\Software\Wine\Fonts\Replacements' \
  /v 'MS UI Gothic' 2>/dev/null | tr -d '\r') || true
grep -q 'REG_SZ *IPAPGothic$' <<<"$replacement" ||
  fail "the font replacements are not in $WINEPREFIX: $replacement"
wineserver --kill >/dev/null 2>&1 || true
wineserver --wait >/dev/null 2>&1 || true
echo "PASS: $WINEPREFIX prepared"
