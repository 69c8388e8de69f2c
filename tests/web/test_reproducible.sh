#!/usr/bin/env bash
# The same source gives the same page and the same folder for a web server, byte for byte, and a
# small page: builds both again from a copy of the source in another folder, at another time, with
# another umask, home, time zone and locale, compares them with those of this build, and checks
# that they name no folder of either build and that the page stays under 150 KB, small enough for
# a phone on a slow network.
#   test_reproducible.sh SOURCE_DIR PAGE WEB_APP_DIR WORK_DIR
# WORK_DIR is made anew, and kept when the builds differ, to look at them.
set -euo pipefail
source_dir=$1
page=$2
web_app=$3
work=$4
largest=$((150 * 1024))

rm -rf "$work"
copy=$work/another/folder/source
mkdir -p "$copy" "$work/home"
tar -c -C "$source_dir" --exclude=./build --exclude='./build-*' --exclude=./dist \
    --exclude=./.git . | tar -x --no-same-permissions --touch -C "$copy"
(
    umask 077
    export HOME=$work/home TZ=Asia/Taipei LC_ALL=C
    cmake -S "$copy" -B "$copy/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DLOTTERY_WEB=ON \
        >"$work/configure.log"
    cmake --build "$copy/build" --target web_page web_app >"$work/build.log"
)
again=$copy/build/web/$(basename "$page")
web_app_again=$copy/build/web/$(basename "$web_app")

size=$(stat -c %s "$page")
echo "$size bytes, sha256 $(sha256sum <"$page" | cut -d ' ' -f 1): $page"
echo "$(stat -c %s "$again") bytes, sha256 $(sha256sum <"$again" | cut -d ' ' -f 1): $again"
cmp "$page" "$again" || { echo "the two builds differ; both are kept in $work"; exit 1; }
(cd "$web_app" && sha256sum -- *)
diff -r "$web_app" "$web_app_again" ||
    { echo "the two builds' folders differ; both are kept in $work"; exit 1; }
for folder in "$source_dir" "$(dirname "$page")" "$copy" "$work"; do
    if grep -r -a -q -F "$folder" "$page" "$web_app"; then
        echo "the page or its folder names $folder"
        exit 1
    fi
done
[ "$size" -le "$largest" ] || { echo "the page is over $largest bytes"; exit 1; }
rm -rf "$work"
