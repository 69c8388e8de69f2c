#!/usr/bin/env bash
# Installs the build into a scratch root and checks what a desktop expects to find there.
set -euo pipefail
build_dir=$1
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT

DESTDIR="$root" cmake --install "$build_dir" --prefix /usr >/dev/null
share="$root/usr/share"
app_id=org.lotterydraw.Lottery

test -x "$root/usr/bin/lottery"
desktop-file-validate "$share/applications/$app_id.desktop"
grep -qx 'Exec=lottery' "$share/applications/$app_id.desktop"
grep -qx "Icon=$app_id" "$share/applications/$app_id.desktop"
appstreamcli validate --no-net --strict "$share/metainfo/$app_id.metainfo.xml"
/usr/bin/python3 -c 'import sys, xml.dom.minidom; xml.dom.minidom.parse(sys.argv[1])' \
    "$share/icons/hicolor/scalable/apps/$app_id.svg"
echo "installed files are valid"
