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
# AppStream 1.0 (Debian 13) wants a homepage and a <developer>. The program has no homepage, and
# AppStream 0.16 (Debian 12) rejects <developer> in strict mode and knows neither tag, so only
# these two are let through, and only where the validator knows them.
appstream_version=$(appstreamcli --version | grep -o '[0-9][0-9.]*' | head -n 1)
overrides=()
if dpkg --compare-versions "$appstream_version" ge 1.0; then
    overrides=(--override=url-homepage-missing=pedantic,developer-info-missing=pedantic)
fi
appstreamcli validate --no-net --strict "${overrides[@]}" "$share/metainfo/$app_id.metainfo.xml"
test -f "$share/man/man1/lottery.1"
/usr/bin/python3 -c 'import sys, xml.dom.minidom; xml.dom.minidom.parse(sys.argv[1])' \
    "$share/icons/hicolor/scalable/apps/$app_id.svg"
echo "installed files are valid"
