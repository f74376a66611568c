#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds Dorvane and starts it: the window
# when a display is there, otherwise a 10000-digit run in the terminal.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF
cmake --build build -j "$(nproc)" --target dorvane

mkdir -p run
cd run
exec ../build/app/dorvane
