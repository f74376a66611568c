#!/usr/bin/env bash
# Runs a Windows program under Wine on a private Xvfb display and returns its
# exit status: Wine creates no window without a display.
# Usage: wine_on_display.sh PROGRAM [ARGUMENT...]   (WINEPREFIX set)
set -euo pipefail
source "$(dirname "$0")/x_display.sh"

# Without a window manager every window destruction under Wine takes 2 s.
open_display --window-manager
start_wine
status=0
wine "$@" || status=$?
exit "$status"
