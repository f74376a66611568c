#!/usr/bin/env bash
# Builds the libraries the Windows build links, once, into
# build-windows/deps/prefix: Highway (its Debian source package, the same
# version as the host's libhwy-dev), GoogleTest (from /usr/src/googletest)
# and GMP (its Debian source package, the version of the host's libgmp-dev).
# The header-only libraries CLI11 and nlohmann/json are copied from the
# host's packages into the prefix's include folder, so that the cross build
# never looks into the host's /usr/include. Stamps record what was built and
# copied; a second run with the same inputs does nothing.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
deps=$root/build-windows/deps
prefix=$deps/prefix
toolchain=$root/cmake/mingw-w64-x86_64.cmake
jobs=$(nproc)

hwy_version=$(dpkg-query -W -f='${Version}' libhwy-dev)
gtest_version=$(dpkg-query -W -f='${Version}' googletest)
wanted="highway $hwy_version; googletest $gtest_version; $(x86_64-w64-mingw32-g++-posix -dumpversion); $(sha256sum "$toolchain" | cut -c1-16)"
# --- GMP: inputs -------------------------------------------------------
gmp_version=$(dpkg-query -W -f='${Version}' libgmp-dev)
wanted="$wanted; gmp $gmp_version fat static"
# --- end GMP: inputs ---------------------------------------------------
stamp=$prefix/.built
headers_wanted="cli11 $(dpkg-query -W -f='${Version}' libcli11-dev); nlohmann-json $(dpkg-query -W -f='${Version}' nlohmann-json3-dev)"
headers_stamp=$prefix/.headers

# The two header folders, as the host's packages have them.
copy_headers() {
  mkdir -p "$prefix/include"
  rm -rf "$prefix/include/CLI" "$prefix/include/nlohmann"
  cp -R /usr/include/CLI /usr/include/nlohmann "$prefix/include/"
  printf '%s\n' "$headers_wanted" >"$headers_stamp"
  echo "windows-deps: headers copied ($headers_wanted)"
}

if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$wanted" ]; then
  if [ ! -f "$headers_stamp" ] || [ "$(cat "$headers_stamp")" != "$headers_wanted" ]; then
    copy_headers
  fi
  echo "windows-deps: up to date ($wanted; $headers_wanted)"
  exit 0
fi

rm -rf "$deps"
mkdir -p "$deps/src"
(cd "$deps/src" && apt-get source -q "highway=$hwy_version" >/dev/null)
hwy_src=$(find "$deps/src" -mindepth 1 -maxdepth 1 -type d -name 'highway-*' | head -n1)

cmake -S "$hwy_src" -B "$deps/highway-build" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF \
  -DHWY_FORCE_STATIC_LIBS=ON -DBUILD_TESTING=OFF -DHWY_ENABLE_TESTS=OFF \
  -DHWY_ENABLE_CONTRIB=OFF -DHWY_ENABLE_EXAMPLES=OFF -DHWY_WARNINGS_ARE_ERRORS=OFF
cmake --build "$deps/highway-build" -j "$jobs"
cmake --install "$deps/highway-build"

cmake -S /usr/src/googletest -B "$deps/googletest-build" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF -DBUILD_GMOCK=ON
cmake --build "$deps/googletest-build" -j "$jobs"
cmake --install "$deps/googletest-build"

# --- GMP ---------------------------------------------------------------
# Built from Debian's source package with its patches, static, C only. A
# fat build carries the code for every x86-64 CPU and picks it at run time,
# so the program stays built for the baseline and runs anywhere.
(cd "$deps/src" && apt-get source -q "gmp=$gmp_version" >/dev/null)
gmp_src=$(find "$deps/src" -mindepth 1 -maxdepth 1 -type d -name 'gmp-*' | head -n1)
# Debian's source drops the manual and regenerates the build files without
# it; the shipped configure still writes doc/Makefile, which does nothing.
mkdir -p "$gmp_src/doc"
printf 'all:\n.DEFAULT:\n\t@:\n' >"$gmp_src/doc/Makefile.in"
mkdir -p "$deps/gmp-build"
(cd "$deps/gmp-build" &&
  "$gmp_src/configure" --host=x86_64-w64-mingw32 \
    --build="$("$gmp_src/config.guess")" --prefix="$prefix" \
    --enable-fat --enable-static --disable-shared --disable-cxx \
    CC=x86_64-w64-mingw32-gcc-posix CFLAGS=-O2 >/dev/null &&
  make -j "$jobs" >/dev/null && make install >/dev/null)
rm -rf "$deps/gmp-build"
# --- end GMP -----------------------------------------------------------

rm -rf "$deps/src" "$deps/highway-build" "$deps/googletest-build"
copy_headers
printf '%s\n' "$wanted" >"$stamp"
echo "windows-deps: built ($wanted)"
