#!/usr/bin/env bash
# Validates the desktop entry and the AppStream metadata, builds the Debian
# package with CPack into OUT_DIR (emptied first) and checks what it holds and
# depends on.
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
    "./usr/share/icons/hicolor/32x32/apps/$app_id.png"; do
  if ! grep -q " $path\$" <<<"$contents"; then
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
echo "package ok: $(basename "$deb")"
