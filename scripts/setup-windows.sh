#!/usr/bin/env bash
# Installs what the Windows build and its tests need on Debian 12: the
# mingw-w64 cross compilers, Wine, NSIS for the installer, the source
# packages of Highway and GMP (Debian ships no Windows build of them; GMP's
# build needs m4), and for the window tests under Wine a display (Xvfb), a
# window manager (Openbox), xdotool and the IPA fonts. Safe to run again: it changes nothing that is
# already in place.
set -euo pipefail

packages=(
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix
  binutils-mingw-w64-x86-64 mingw-w64-x86-64-dev
  wine wine64
  dpkg-dev googletest libcli11-dev nlohmann-json3-dev
  m4
  xvfb openbox xdotool fonts-ipafont-gothic fonts-ipafont-mincho
  nsis python3
)

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi

# Source entries for the Debian archives that are already configured, with
# the same addresses, suites, components and keys. They go to a file of
# their own, so the machine's own lists are never edited.
deb_src_list=/etc/apt/sources.list.d/dorvane-deb-src.sources

debian_source_stanzas() {
  # deb822 files: every enabled stanza of type deb that points at a Debian
  # archive, with its type changed to deb-src.
  local f
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -e "$f" ] && [ "$f" != "$deb_src_list" ] || continue
    awk '
      function flush() {
        if (stanza != "" && isdeb && debian && !disabled) printf "%s\n", stanza
        stanza = ""; isdeb = 0; debian = 0; disabled = 0
      }
      /^[ \t]*$/ { flush(); next }
      /^#/ { next }
      /^Types:/ { if ($0 ~ /[ \t]deb([ \t]|$)/) isdeb = 1; stanza = stanza "Types: deb-src\n"; next }
      /^URIs:/ { if ($0 ~ /debian\.org\/debian/) debian = 1 }
      /^Enabled:[ \t]*no/ { disabled = 1 }
      { stanza = stanza $0 "\n" }
      END { flush() }
    ' "$f"
  done
  # One-line lists: "deb [options] URI suite components" for Debian archives.
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -e "$f" ] || continue
    sed -n 's/^[ \t]*deb\([ \t].*debian\.org\/debian.*\)$/\1/p' "$f" |
      while read -r line; do
        # Turned into a deb822 stanza: options in brackets are dropped
        # except signed-by.
        signed=$(sed -n 's/.*signed-by=\([^] \t]*\).*/\1/p' <<<"$line")
        rest=$(sed 's/\[[^]]*\]//' <<<"$line")
        read -r uri suite components <<<"$rest"
        printf 'Types: deb-src\nURIs: %s\nSuites: %s\nComponents: %s\n' \
          "$uri" "$suite" "$components"
        [ -n "$signed" ] && printf 'Signed-By: %s\n' "$signed"
        printf '\n'
      done
  done
}

need_update=0
wanted=$(debian_source_stanzas)
if [ -z "$wanted" ]; then
  echo "setup-windows: no Debian archive found in the apt sources" >&2
  exit 1
fi
if [ ! -f "$deb_src_list" ] || [ "$(cat "$deb_src_list")" != "$wanted" ]; then
  printf '%s\n' "$wanted" | "${sudo_cmd[@]}" tee "$deb_src_list.new" >/dev/null
  "${sudo_cmd[@]}" mv "$deb_src_list.new" "$deb_src_list"
  need_update=1
fi
# apt has no list of sources yet (a source entry that was never fetched).
if ! apt-cache showsrc highway >/dev/null 2>&1 ||
   [ -z "$(apt-cache showsrc highway 2>/dev/null)" ]; then
  need_update=1
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ "$need_update" -eq 1 ] || [ "${#missing[@]}" -gt 0 ]; then
  "${sudo_cmd[@]}" apt-get update
fi
if [ "${#missing[@]}" -gt 0 ]; then
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
fi
