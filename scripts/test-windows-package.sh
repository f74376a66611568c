#!/usr/bin/env bash
# The Windows packages: builds the installer and the ZIP with CPack, checks
# the ZIP's contents, installs silently under Wine, runs the installed
# dorvane-cli.exe, checks the Start-menu shortcut and its working folder,
# checks that neither the uninstaller nor the installer changes anything
# while the installed dorvane-cli.exe runs, and uninstalls silently. Run by
# scripts/test-windows.sh, with its Wine prefix and wineserver.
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
install_dir_windows="$local_appdata\\Programs\\Dorvane"
install_dir=$(winepath -u "$install_dir_windows")
data_dir_windows="$local_appdata\\Dorvane"
data_dir=$(winepath -u "$data_dir_windows")
menu_dir=$(winepath -u "$appdata\\Microsoft\\Windows\\Start Menu\\Programs\\Dorvane")
uninstall_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Dorvane'

runs=$root/build-windows/package-runs
rm -rf "$runs"
mkdir -p "$runs/windows" "$runs/linux"

# What an install changes: every file of the install folder and the Start
# menu with its inode, size and change time, and the uninstall entry. A
# failed install or uninstall must leave it the same, and exit non-zero.
installed_state() {
  { find "$install_dir" "$menu_dir" -printf '%p inode %i size %s changed %C@\n' 2>/dev/null || true; } | sort
  { wine reg query "$uninstall_key" /s 2>&1 || true; } | tr -d '\r'
}
expect_unchanged() {
  local what=$1 before=$2 status=$3
  [ "$status" -ne 0 ] || fail "$what exited 0"
  local after
  after=$(installed_state)
  diff <(echo "$before") <(echo "$after") >&2 || fail "$what changed the install (above)"
  echo "$what: status $status, nothing changed"
}

# An earlier install whose uninstaller fails: the installer stops before it
# copies anything. dorvane-cli.exe stands in for that uninstaller: it
# refuses the uninstaller's arguments with status 2.
failing=$runs/failing-uninstaller
mkdir -p "$failing"
cp "$build/cli/dorvane-cli.exe" "$failing/Uninstall.exe"
wine reg add "$uninstall_key" /v UninstallString /t REG_SZ /f \
  /d "\"$(winepath -w "$failing/Uninstall.exe")\"" >/dev/null 2>&1
before=$(installed_state)
status=0
wine "$installer" /S || status=$?
expect_unchanged "the silent install after a failing uninstaller" "$before" "$status"
wine reg delete "$uninstall_key" /f >/dev/null 2>&1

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

# While the installed dorvane-cli.exe runs, the silent uninstaller and the
# silent installer must each stop with a non-zero status and change nothing.
# The uninstaller runs in place (_?=), so that its own status comes back:
# started plainly it copies itself away, and the first copy returns 0 at
# once.
windows_process_running() {
  wine winedbg --command "info proc" 2>/dev/null | grep -Fq "'$1'"
}
running_pid=
stop_running() {
  [ -n "$running_pid" ] || return 0
  kill "$running_pid" 2>/dev/null || true
  wait "$running_pid" 2>/dev/null || true
  running_pid=
}
trap stop_running EXIT
# Machin's formula on one thread for ten million digits runs for an hour or
# more: it runs until it is stopped.
mkdir -p "$runs/running"
(cd "$runs/running" &&
  exec wine "$install_dir/dorvane-cli.exe" --threads 1 --method machin 10000000 \
    >"$runs/running/output.txt" 2>&1) &
running_pid=$!
# Running once its first line is out.
deadline=$((SECONDS + 60))
until [ -s "$runs/running/output.txt" ]; do
  kill -0 "$running_pid" 2>/dev/null ||
    fail "dorvane-cli.exe ended at once: $(cat "$runs/running/output.txt")"
  [ "$SECONDS" -lt "$deadline" ] || fail "dorvane-cli.exe wrote no line in 60 s"
  sleep 0.1
done
before=$(installed_state)
status=0
wine "$install_dir/Uninstall.exe" /S "_?=$install_dir_windows" || status=$?
expect_unchanged "the silent uninstall while dorvane-cli.exe ran" "$before" "$status"
status=0
wine "$installer" /S || status=$?
expect_unchanged "the silent install over the running copy" "$before" "$status"
# Without the uninstall entry, the installer has no earlier install to
# remove first and goes straight to copying the files; it checks the
# install folder before that. The entry is put back afterwards.
wine reg export "$uninstall_key" "$(winepath -w "$runs/uninstall-entry.reg")" /y >/dev/null 2>&1 ||
  fail "could not export $uninstall_key"
wine reg delete "$uninstall_key" /f >/dev/null 2>&1
before_without_entry=$(installed_state)
status=0
wine "$installer" /S || status=$?
expect_unchanged "the silent install over the running copy, without the uninstall entry" \
  "$before_without_entry" "$status"
wine reg import "$(winepath -w "$runs/uninstall-entry.reg")" >/dev/null 2>&1 ||
  fail "could not import the uninstall entry again"
[ "$(installed_state)" = "$before" ] || fail "the uninstall entry did not come back"

# Once dorvane-cli.exe has ended, the install over the earlier one and the
# uninstall both succeed.
stop_running
deadline=$((SECONDS + 60))
while windows_process_running dorvane-cli.exe; do
  [ "$SECONDS" -lt "$deadline" ] || fail "dorvane-cli.exe still runs 60 s after it was stopped"
  sleep 0.2
done
wine "$installer" /S || fail "the silent install over the stopped copy failed with status $?"
[ "$(installed_state)" != "$before" ] || fail "the install over the stopped copy changed nothing"
cmp "$install_dir/dorvane.exe" "$build/app/dorvane.exe"
cmp "$install_dir/dorvane-cli.exe" "$build/cli/dorvane-cli.exe"
wine "$install_dir/Uninstall.exe" /S "_?=$install_dir_windows" ||
  fail "the silent uninstall after dorvane-cli.exe ended failed with status $?"
# Run in place, the uninstaller leaves itself (and so its folder).
left=$(find "$install_dir" "$menu_dir" 2>/dev/null || true)
[ "$left" = "$(printf '%s\n%s' "$install_dir" "$install_dir/Uninstall.exe")" ] ||
  fail "left after the uninstall run in place:"$'\n'"$left"
if wine reg query "$uninstall_key" >/dev/null 2>&1; then
  fail "the uninstall entry is left: $uninstall_key"
fi
rm "$install_dir/Uninstall.exe"
rmdir "$install_dir"
echo "after dorvane-cli.exe ended: installed over it and uninstalled, status 0"
wine "$installer" /S || fail "the silent install after the uninstall failed with status $?"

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

# Installed into one folder, then into another, then uninstalled: the second
# install removes the first folder whole (its uninstaller too), and the
# uninstall leaves no file of Dorvane on the disk but the data folder. The
# uninstaller's copy in the temporary folder goes at the next start of
# Windows, which wineboot --restart stands in for.
drive_files() {
  find "$WINEPREFIX/drive_c" -path "$data_dir" -prune -o -print | sort
}
before=$(drive_files)
for folder in DorvaneFirst DorvaneSecond; do
  wine "$installer" /S "/D=$local_appdata\\$folder" ||
    fail "the silent install into $folder failed with status $?"
  [ -f "$(winepath -u "$local_appdata\\$folder")/dorvane-cli.exe" ] ||
    fail "nothing installed into $folder"
done
first=$(winepath -u "$local_appdata\\DorvaneFirst")
[ ! -e "$first" ] || fail "left by the install into another folder: $(find "$first")"
wine "$(winepath -u "$local_appdata\\DorvaneSecond")/Uninstall.exe" /S ||
  fail "the silent uninstall failed with status $?"
# The uninstaller's copy (Un.exe) removes the folder and ends.
second=$(winepath -u "$local_appdata\\DorvaneSecond")
deadline=$((SECONDS + 120))
while [ -e "$second" ] || windows_process_running Un.exe; do
  [ "$SECONDS" -lt "$deadline" ] || fail "the uninstall did not end in 120 s"
  sleep 0.2
done
wine wineboot --restart >/dev/null 2>&1 || fail "wineboot --restart failed"
# The files that were not there before.
new_files() { comm -13 <(echo "$before") <(drive_files); }
[ -z "$(new_files)" ] ||
  fail "two installs into two folders and one uninstall left:"$'\n'"$(new_files)"
if wine reg query "$uninstall_key" >/dev/null 2>&1; then
  fail "the uninstall entry is left: $uninstall_key"
fi
cmp "$runs/windows/pi.dat" "$data_dir/pi.dat"
echo "installed into two folders and uninstalled: no file left but the data folder"
rm -rf "$runs"
echo "windows packages: $((SECONDS - start)) s"
