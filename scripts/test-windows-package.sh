#!/usr/bin/env bash
# The Windows packages: builds the installer and the ZIP with CPack, checks
# the ZIP's contents, installs silently under Wine, runs the installed
# dorvane-cli.exe, checks the Start-menu shortcut and its working folder, and
# uninstalls silently. Run by scripts/test-windows.sh, with its Wine prefix
# and wineserver.
# Usage: test-windows-package.sh NATIVE_BUILD WINDOWS_BUILD
# (WINDOWS_BUILD: the cross build of scripts/test-windows.sh, with the window)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
native=$1
build=$2
start=$SECONDS
: "${WINEPREFIX:?run by scripts/test-windows.sh}"
# Wine would also put every shortcut the installer makes into the host's
# menus.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:+$WINEDLLOVERRIDES;}winemenubuilder.exe=d"

fail() {
  echo "test-windows-package: $*" >&2
  exit 1
}

echo "== the Windows installer and ZIP"
# The packages hold the two programs that the build installs.
[ -f "$build/app/dorvane.exe" ] || fail "no dorvane.exe in $build"
packages=$build/packages
rm -rf "$packages"
(cd "$build" && cpack -B "$packages" >/dev/null)
installer=$(echo "$packages"/dorvane-*-win64.exe)
zip=$(echo "$packages"/dorvane-*-win64.zip)
[ -f "$installer" ] || fail "cpack made no installer"
[ -f "$zip" ] || fail "cpack made no ZIP"
# A 64-bit program: the PE header's machine is x86-64.
python3 -c 'import struct, sys
data = open(sys.argv[1], "rb").read(4096)
pe = struct.unpack_from("<I", data, 0x3C)[0]
sys.exit(data[pe:pe + 4] != b"PE\0\0" or struct.unpack_from("<H", data, pe + 4)[0] != 0x8664)' \
  "$installer" || fail "the installer is not a 64-bit Windows program"

# The ZIP: the two programs in one folder named like the ZIP.
folder=$(basename "$zip" .zip)
zip_names=$(python3 -c 'import sys, zipfile
print("\n".join(sorted(zipfile.ZipFile(sys.argv[1]).namelist())))' "$zip")
[ "$zip_names" = "$(printf '%s/dorvane-cli.exe\n%s/dorvane.exe' "$folder" "$folder")" ] ||
  fail "$(basename "$zip") holds:"$'\n'"$zip_names"
echo "$(basename "$zip"): $folder/dorvane.exe and $folder/dorvane-cli.exe"

# The user's folders, as Windows and as Linux names.
windows_variable() {
  wine cmd /c echo "%$1%" 2>/dev/null | tr -d '\r'
}
local_appdata=$(windows_variable LOCALAPPDATA)
appdata=$(windows_variable APPDATA)
[[ $local_appdata == [A-Za-z]:\\* ]] || fail "no %LOCALAPPDATA%: $local_appdata"
install_dir=$(winepath -u "$local_appdata\\Programs\\Dorvane")
data_dir_windows="$local_appdata\\Dorvane"
data_dir=$(winepath -u "$data_dir_windows")
menu_dir=$(winepath -u "$appdata\\Microsoft\\Windows\\Start Menu\\Programs\\Dorvane")
uninstall_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Dorvane'

# A data folder from an earlier run goes first: the installer must make it.
rm -rf "$data_dir"
wine "$installer" /S || fail "the silent install failed with status $?"
for file in dorvane.exe dorvane-cli.exe Uninstall.exe; do
  [ -f "$install_dir/$file" ] || fail "not installed: $install_dir/$file"
done
cmp "$install_dir/dorvane.exe" "$build/app/dorvane.exe"
cmp "$install_dir/dorvane-cli.exe" "$build/cli/dorvane-cli.exe"
wine reg query "$uninstall_key" /v UninstallString >/dev/null 2>&1 ||
  fail "no uninstall entry under $uninstall_key"

# The Start-menu shortcut starts dorvane.exe in the user's data folder, which
# the install made.
link=$menu_dir/Dorvane.lnk
[ -f "$link" ] || fail "no Start-menu shortcut: $link"
fields=$(python3 tests/packaging/shell_link.py "$link")
echo "$fields"
target=$(sed -n 's/^target: //p' <<<"$fields")
working_dir=$(sed -n 's/^working folder: //p' <<<"$fields")
program="$local_appdata\\Programs\\Dorvane\\dorvane.exe"
[ "${target,,}" = "${program,,}" ] || fail "the shortcut starts $target, not $program"
[ "${working_dir,,}" = "${data_dir_windows,,}" ] ||
  fail "the shortcut's working folder is $working_dir, not $data_dir_windows"
[ -d "$data_dir" ] || fail "the shortcut's working folder is missing: $data_dir"

# The installed dorvane-cli.exe works where it is started and writes the
# same digits as the Linux build.
runs=$root/build-windows/package-runs
rm -rf "$runs"
mkdir -p "$runs/windows" "$runs/linux"
(cd "$runs/linux" && "$native/cli/dorvane-cli" 10000 >"$runs/linux.txt")
(cd "$runs/windows" && wine "$install_dir/dorvane-cli.exe" 10000 >"$runs/windows.txt") ||
  fail "the installed dorvane-cli.exe 10000 failed"
cat "$runs/windows.txt"
# The same lines but for the start (the first line's end), the times and the
# kernel's name.
mask_output() {
  tr -d '\r' <"$1" | sed -E '1s/：.*/：#/; s/kernel [a-z0-9]+/kernel K/; s/[0-9]+/#/g'
}
cmp <(mask_output "$runs/linux.txt") <(mask_output "$runs/windows.txt") ||
  fail "the installed dorvane-cli.exe 10000 printed other lines than Linux's"
cmp "$runs/linux/pi.dat" "$runs/windows/pi.dat"
echo "the installed dorvane-cli.exe 10000: the same lines and pi.dat as Linux's"

# The uninstaller copies itself away and returns at once; the copy removes
# the program, the shortcuts and the uninstall entry, and keeps the user's
# data folder.
cp "$runs/windows/pi.dat" "$data_dir/pi.dat"
wine "$install_dir/Uninstall.exe" /S || fail "the silent uninstall failed with status $?"
for _ in $(seq 600); do
  [ -e "$install_dir" ] || [ -e "$menu_dir" ] || break
  sleep 0.2
done
[ ! -e "$install_dir" ] || fail "left after the uninstall: $(find "$install_dir")"
[ ! -e "$menu_dir" ] || fail "left after the uninstall: $(find "$menu_dir")"
if wine reg query "$uninstall_key" >/dev/null 2>&1; then
  fail "the uninstall entry is left: $uninstall_key"
fi
cmp "$runs/windows/pi.dat" "$data_dir/pi.dat"
echo "installed, run and uninstalled silently; the data folder stays"
rm -rf "$runs"
echo "windows packages: $((SECONDS - start)) s"
