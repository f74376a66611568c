#!/usr/bin/env bash
# Installs everything the build, the tests and the program need on Debian 12.
# Runs as root, or through sudo for an ordinary user.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config ccache
  libgtest-dev libgmock-dev libbenchmark-dev
  libhwy-dev libmpfr-dev libgmp-dev libcli11-dev nlohmann-json3-dev
  libssl-dev libhwloc-dev libflint-arb-dev
  clang clang-format libclang-rt-14-dev
  qt6-base-dev libgl-dev
  fonts-ipafont-gothic fonts-ipafont-mincho
  xvfb xdotool x11-utils openbox libx11-dev imagemagick
  time desktop-file-utils appstream locales python3 lintian man-db
)

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ "${#missing[@]}" -gt 0 ]; then
  "${sudo_cmd[@]}" apt-get update
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
fi

# A non-English locale, so that the tests can show that dates stay English.
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
  "${sudo_cmd[@]}" localedef -i de_DE -f UTF-8 de_DE.UTF-8
fi
