#!/usr/bin/env bash
# The Windows part of the test command: installs the cross toolchain and
# Wine, builds Highway and GoogleTest for Windows (cached), cross-builds the
# program and its tests, runs every portable test under Wine through CTest,
# and checks that dorvane-cli.exe writes the same files as the Linux build.
# Expects the native build in build/ (scripts/test.sh makes it first); its
# test references stand in for MPFR and iconv, which Windows lacks.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
jobs=$(nproc)
# Each step's time is printed, and a table at the end (scripts/steps.sh);
# run from scripts/test.sh, the steps join its table.
source scripts/steps.sh
trap steps_finish EXIT

step "Windows: cross toolchain and Wine"
bash scripts/setup-windows.sh
step "Windows: Highway, GoogleTest and GMP for Windows"
bash scripts/windows-deps.sh

step "Windows: what the native build contributes"
native=$root/build
if [ ! -f "$native/CMakeCache.txt" ]; then
  cmake -S . -B "$native" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_CXX_COMPILER_LAUNCHER=ccache
fi
cmake --build "$native" -j "$jobs" --target dorvane_test_fixtures dorvane-cli

step "Windows: a Wine prefix"
# Wine: a prefix of the build's own, no debug chatter, no crash dialog (a
# crash would otherwise wait for a click), one wineserver kept running for
# all the test processes (each would otherwise start and stop its own).
export WINEPREFIX=$root/build-windows/wineprefix
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
# The persistent server must find the prefix's folder: in a fresh clone it
# would otherwise end at once, and every Wine process start a server of its
# own that ends 3 s after its last client, so that a test starting just then
# loses it.
mkdir -p "$WINEPREFIX"
# A server left over from an interrupted run of this prefix goes first.
wineserver --kill >/dev/null 2>&1 || true
wineserver --wait >/dev/null 2>&1 || true
setsid -f wineserver --persistent
trap 'wineserver --kill >/dev/null 2>&1 || true; steps_finish' EXIT
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  wineboot --init >/dev/null 2>&1
fi
wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD \
  /d 0 /f >/dev/null 2>&1
wine cmd /c exit >/dev/null 2>&1  # warm up
# The prefix's server is the persistent one: it works in a folder named by
# the prefix folder's device and inode.
persistent_server() {
  local id pid
  id=$(printf 'server-%x-%x' "$(stat -c %d "$WINEPREFIX")" "$(stat -c %i "$WINEPREFIX")")
  for pid in $(pgrep -f 'wineserver.* --persistent'); do
    [[ $(readlink "/proc/$pid/cwd") == */"$id" ]] && return 0
  done
  return 1
}
if ! persistent_server; then
  echo "test-windows: no persistent wineserver for $WINEPREFIX" >&2
  exit 1
fi

step "Windows: cross build"
build=$root/build-windows/dorvane
fixtures=$(winepath -w "$native/test-fixtures" | tr '\\' /)
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
  -DDORVANE_WINDOWS_DEPS="$root/build-windows/deps/prefix" \
  -DDORVANE_BUILD_GUI=ON -DDORVANE_TEST_FIXTURES="$fixtures" \
  -DCMAKE_CXX_COMPILER_LAUNCHER=ccache
cmake --build "$build" -j "$jobs"

step "Windows: tests under Wine"
# DORVANE_WINDOWS_JUNIT names a file for ctest's JUnit report, which
# scripts/test.sh adds to its totals. A test that failed because Wine's
# client lost the wineserver (under load, while Wine starts) runs once more;
# any other failure stands (scripts/ctest-wine.sh).
bash scripts/ctest-wine.sh \
  "${DORVANE_WINDOWS_JUNIT:-$root/build-windows/ctest-junit.xml}" \
  --test-dir "$build" --output-on-failure -j "$jobs"

step "Windows: dorvane-cli.exe under Wine against dorvane-cli on Linux"
compare=$root/build-windows/compare
rm -rf "$compare"
# The Windows run works in a folder with a Japanese name.
windows_dir=$compare/円周率
linux_dir=$compare/linux
mkdir -p "$windows_dir" "$linux_dir"
for digits in 10000 100000; do
  (cd "$linux_dir" && "$native/cli/dorvane-cli" "$digits" >/dev/null)
  (cd "$windows_dir" && wine "$build/cli/dorvane-cli.exe" "$digits" >/dev/null)
done
# Dates and measured times may differ between the runs: their digits are
# masked (in pi.log after the digit count and the first text, in kiroku.dat
# every entry but -1). Every other byte must be the same.
mask_log() {
  LC_ALL=C awk '{ head = substr($0, 1, 12); rest = substr($0, 13);
                  gsub(/[0-9]/, "#", rest); print head rest }' "$1"
}
mask_records() { LC_ALL=C awk '$0 != "-1\r" { gsub(/[0-9]+/, "#") } { print }' "$1"; }
cmp "$linux_dir/pi.dat" "$windows_dir/pi.dat"
cmp <(mask_log "$linux_dir/pi.log") <(mask_log "$windows_dir/pi.log")
cmp <(mask_records "$linux_dir/kiroku.dat") <(mask_records "$windows_dir/kiroku.dat")
# The run history: the same header and, line for line, the same digit count,
# threads, verification and version; the start is local time with its
# offset (Debian's mawk has no {n} in patterns). Times, kernel and CPU name
# are the machine's.
history_fields() {
  LC_ALL=C awk -F, 'NR == 1 { print; next }
    { if ($1 !~ /^[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]T[0-9][0-9]:[0-9][0-9]:[0-9][0-9][+-][0-9][0-9]:[0-9][0-9]$/)
        print "bad start: " $1
      print $2, $6, $8, $9, $10 }' "$1"
}
cmp <(history_fields "$linux_dir/pi-history.csv") \
  <(history_fields "$windows_dir/pi-history.csv")
[ "$(ls "$windows_dir")" = "$(printf 'kiroku.dat\npi-history.csv\npi-history.digest\npi.dat\npi.log')" ]
echo "10000 and 100000 digits: pi.dat, pi.log and kiroku.dat the same bytes, pi-history.csv the same runs"
json=$(cd "$windows_dir" && wine "$build/cli/dorvane-cli.exe" --json 10000)
echo "$json"
grep -Eq '"kernel": ?"(avx3|avx2|sse4|scalar)"' <<<"$json"
grep -Eq '"verified": ?true' <<<"$json"
# Chudnovsky's series on GMP built for Windows: the same digits, and the
# same checksum of them, as on Linux.
checksum() { grep -Eo '"digits_sha256": ?"[0-9a-f]{64}"' | grep -Eo '[0-9a-f]{64}'; }
mkdir -p "$compare/chudnovsky-linux" "$compare/chudnovsky-windows"
linux_sum=$(cd "$compare/chudnovsky-linux" &&
  "$native/cli/dorvane-cli" --json --method chudnovsky 1000000 | checksum)
windows_sum=$(cd "$compare/chudnovsky-windows" &&
  wine "$build/cli/dorvane-cli.exe" --json --method chudnovsky 1000000 | checksum)
cmp "$compare/chudnovsky-linux/pi.dat" "$compare/chudnovsky-windows/pi.dat"
[ -n "$linux_sum" ] && [ "$linux_sum" = "$windows_sum" ]
echo "1000000 digits by Chudnovsky's series: pi.dat the same bytes, digits_sha256 $windows_sum"

step "Windows: dorvane-bench.exe under Wine"
wine "$build/bench/dorvane-bench.exe" 1 | tee "$compare/bench.txt"
grep -q '^speedup 100000: ' "$compare/bench.txt"

step "Windows: packages"
bash scripts/test-windows-package.sh "$native" "$build"
