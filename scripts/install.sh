#!/usr/bin/env bash
# Installs Dorvane on Debian 12 from the checkout: sets the machine up, builds
# the Debian package (the programs, the menu entry, the manual pages, the
# shell completion) and installs it with apt-get, which brings what it
# depends on. Runs as root, or through sudo for an ordinary user.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build -j "$(nproc)"
rm -f build/dorvane_*.deb
(cd build && cpack -G DEB)
package=$(ls build/dorvane_*.deb)

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y "./$package"
echo "installed: $(basename "$package"); try: dorvane-cli --help, man dorvane-cli"
