#!/usr/bin/env bash
# Validates the desktop entry and the AppStream metadata, builds the Debian
# package with CPack into OUT_DIR (emptied first) and checks what it holds and
# depends on: its manual pages read with man, its shell completion, and
# lintian finds no error in it.
# Usage: check_package.sh SOURCE_DIR BUILD_DIR OUT_DIR
set -euo pipefail
source_dir=$1
build_dir=$2
out=$3
app_id=org.dorvane.Dorvane

desktop-file-validate "$source_dir/packaging/$app_id.desktop"
appstreamcli validate --no-net "$source_dir/packaging/$app_id.metainfo.xml"

rm -rf "$out"
mkdir -p "$out"
(cd "$build_dir" && cpack -G DEB -B "$out" >/dev/null)
deb=$(ls "$out"/*.deb)

contents=$(dpkg-deb -c "$deb")
for path in ./usr/bin/dorvane ./usr/bin/dorvane-cli ./usr/bin/dorvane-launcher \
    "./usr/share/applications/$app_id.desktop" \
    "./usr/share/metainfo/$app_id.metainfo.xml" \
    "./usr/share/icons/hicolor/32x32/apps/$app_id.png" \
    ./usr/share/man/man1/dorvane.1.gz ./usr/share/man/man1/dorvane-cli.1.gz \
    ./usr/share/man/man1/dorvane-launcher.1.gz \
    ./usr/share/bash-completion/completions/dorvane-cli \
    ./usr/share/doc/dorvane/copyright ./usr/share/doc/dorvane/changelog.gz; do
  if ! grep -qE " $path( -> .*)?\$" <<<"$contents"; then
    echo "missing from the package: $path" >&2
    exit 1
  fi
done

depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for dependency in libqt6widgets6 libqt6gui6 libqt6core6 libc6 fonts-ipafont-gothic; do
  if ! grep -q "$dependency" <<<"$depends"; then
    echo "the package does not depend on $dependency" >&2
    exit 1
  fi
done
# The pages as man shows them, without a warning of its formatter.
unpacked=$out/unpacked
dpkg-deb -x "$deb" "$unpacked"
for page in dorvane dorvane-cli dorvane-launcher; do
  file=$unpacked/usr/share/man/man1/$page.1.gz
  text=$(MANWIDTH=80 man --warnings -l "$file" 2>"$out/man-warnings")
  if [ -s "$out/man-warnings" ]; then
    echo "man warns about $page.1:" >&2
    cat "$out/man-warnings" >&2
    exit 1
  fi
  for heading in NAME SYNOPSIS DESCRIPTION FILES 'SEE ALSO'; do
    if ! grep -q "^$heading\$" <<<"$text"; then
      echo "$page.1 has no $heading section" >&2
      exit 1
    fi
  done
done

# The completion offers the options and the methods.
completion=$unpacked/usr/share/bash-completion/completions/dorvane-cli
offered=$(bash -c 'source "$1"
  COMP_WORDS=(dorvane-cli --ver); COMP_CWORD=1; _dorvane_cli
  echo "${COMPREPLY[*]}"
  COMP_WORDS=(dorvane-cli --method ch); COMP_CWORD=2; _dorvane_cli
  echo "${COMPREPLY[*]}"' bash "$completion")
if [ "$offered" != $'--version\nchudnovsky' ]; then
  echo "the completion offers: $offered" >&2
  exit 1
fi

# Debian's checks: copyright, changelog, description, stripped programs.
lintian_output=$(lintian --tag-display-limit 0 "$deb" 2>&1 |
  grep -v '^running with root privileges' || true)
if [ -n "$lintian_output" ]; then echo "$lintian_output"; fi
if grep -q '^E: ' <<<"$lintian_output"; then
  echo "lintian reports errors" >&2
  exit 1
fi
echo "package ok: $(basename "$deb")"
