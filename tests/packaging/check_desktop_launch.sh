#!/usr/bin/env bash
# Runs the desktop entry's command as the Debian package installs it, the way
# a menu does (from the home folder, the package's programs on PATH), with a
# scratch home and each kind of XDG_DATA_HOME, and checks that the window
# program runs in the user's data folder for Dorvane, made when missing.
# The real window runs on the offscreen platform and is ended once seen.
# Usage: check_desktop_launch.sh DEB_DIR
set -euo pipefail
deb=$(ls "$1"/*.deb)
app_id=org.dorvane.Dorvane

scratch=$(mktemp -d)
pid=
cleanup() {
  if [ -n "$pid" ]; then
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  fi
  rm -rf "$scratch"
}
trap cleanup EXIT

root=$scratch/root
dpkg-deb -x "$deb" "$root"
entry=$root/usr/share/applications/$app_id.desktop
exec_line=$(sed -n '/^\[Desktop Entry\]/,/^\[/{s/^Exec=//p}' "$entry")
[ -n "$exec_line" ] || { echo "no Exec in $entry" >&2; exit 1; }
# The command has no field codes and no quoting: plain words.
read -ra command <<<"$exec_line"
echo "Exec=$exec_line"

fail() {
  echo "FAIL ($case_name): $*" >&2
  exit 1
}

# Starts the command as a menu would, waits until the window program runs,
# and sets ran_in to its working folder; then ends it.
launch() {
  local home=$1
  shift
  (cd "$home" && exec env -i HOME="$home" PATH="$root/usr/bin:/usr/bin:/bin" \
    QT_QPA_PLATFORM=offscreen "$@" "${command[@]}") &
  pid=$!
  local seen=
  for _ in $(seq 300); do
    if ! kill -0 "$pid" 2>/dev/null; then
      wait "$pid" && status=0 || status=$?
      pid=
      fail "the command ended with status $status before the window ran"
    fi
    if [ "$(readlink "/proc/$pid/exe" || true)" = "$root/usr/bin/dorvane" ]; then
      seen=1
      break
    fi
    sleep 0.1
  done
  [ -n "$seen" ] || fail "the window program never ran"
  ran_in=$(readlink "/proc/$pid/cwd")
  kill "$pid"
  wait "$pid" || true
  pid=
}

# name | XDG_DATA_HOME ("-" for unset) | the folder the window runs in,
# relative to the scratch home
cases=(
  "unset|-|.local/share/dorvane"
  "empty|=|.local/share/dorvane"
  "absolute|=@/data|../data/dorvane"
  "relative|=data|.local/share/dorvane"
  "spaces and Japanese|=@/データ フォルダ|../データ フォルダ/dorvane"
)
for row in "${cases[@]}"; do
  IFS='|' read -r case_name xdg expected <<<"$row"
  base=$scratch/$case_name
  home=$base/home
  rm -rf "$base"
  mkdir -p "$home"
  settings=()
  if [ "$xdg" != "-" ]; then
    value=${xdg#=}
    settings=("XDG_DATA_HOME=${value/#@/$base}")
  fi
  folder=$(realpath -m "$home/$expected")
  [ ! -e "$folder" ] || fail "$folder exists before the run"
  launch "$home" "${settings[@]}"
  [ "$ran_in" = "$folder" ] || fail "the window ran in $ran_in, not $folder"
  [ -d "$folder" ] || fail "$folder was not made"
  echo "$case_name: $ran_in"
done

# A folder that is there already is used as it is, its files kept.
case_name="existing folder"
home=$scratch/unset/home
echo kept >"$home/.local/share/dorvane/kiroku.dat"
launch "$home"
[ "$ran_in" = "$home/.local/share/dorvane" ] || fail "the window ran in $ran_in"
[ "$(cat "$home/.local/share/dorvane/kiroku.dat")" = kept ] || fail "kiroku.dat changed"
echo "$case_name: $ran_in, its files kept"
