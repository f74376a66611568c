#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds Dorvane and starts it in the
# folder run/ of the checkout: the window when there is a display, otherwise
# a 10000-digit computation in the terminal.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
# Everything, the tests too: ctest --test-dir build then runs them.
cmake --build build -j "$(nproc)"

mkdir -p run
cd run
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec ../build/app/dorvane
fi

../build/cli/dorvane-cli 10000
cat <<'TEXT'

There is no display here (neither DISPLAY nor WAYLAND_DISPLAY is set), so
this ran the terminal front end. To open the window, run the same command
from a desktop session (or over "ssh -X"): bash scripts/run.sh
TEXT
