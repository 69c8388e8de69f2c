#!/usr/bin/env bash
# The same source gives the same Windows program and installer, byte for byte: builds both once
# more, from a copy of the source in another folder, at another time, with another umask, home,
# time zone and locale, and compares them with the ones this build made. Both carry the time of
# the source's last commit, not of a build. The copy reads its history from the source's
# repository, as a clone of it would, and builds with a copy of the static Qt in its own home,
# where another user's cache would put it; neither program may name a folder of its build.
#   test_reproducible.sh SOURCE_DIR QT_CMAKE BUILD_TYPE VERSION WORK_DIR BUILD_DIR
# BUILD_DIR is this build's folder, where the program and the installer are already built.
# WORK_DIR is made anew, and kept when the builds differ, to look at them.
set -euo pipefail
source_dir=$1
qt_cmake=$2
qt_prefix=$(cd "$(dirname "$qt_cmake")/.." && pwd)
build_type=$3
version=$4
work=$5
first=$6

rm -rf "$work"
mkdir -p "$work"
unset SOURCE_DATE_EPOCH

if [ -e "$source_dir/.git" ]; then
    git_dir=$(git -C "$source_dir" rev-parse --absolute-git-dir)
fi

# build FOLDER QT_PREFIX [TAR_OPTION...]: copies the source into FOLDER/source and builds the
# program and the installer in FOLDER/source/build with the Qt in QT_PREFIX, in the umask, home,
# time zone and locale of the caller.
build() {
    local copy=$1/source qt=$2
    mkdir -p "$copy" "$1/home"
    tar -c -C "$source_dir" --exclude=./build --exclude='./build-*' --exclude=./dist \
        --exclude=./.git . | tar -x --no-same-permissions "${@:3}" -C "$copy"
    if [ -n "${git_dir:-}" ]; then
        echo "gitdir: $git_dir" >"$copy/.git"
    fi
    HOME=$1/home "$qt/bin/qt-cmake" -S "$copy" -B "$copy/build" -G Ninja \
        -DCMAKE_BUILD_TYPE="$build_type" \
        -DQT_CHAINLOAD_TOOLCHAIN_FILE="$copy/windows/mingw-w64-x86_64.cmake" >"$1/configure.log"
    HOME=$1/home cmake --build "$copy/build" --target installer >"$1/build.log"
}

# The source's time as the builds see it, before they start: a commit made meanwhile is not theirs.
"$source_dir/windows/source-date.sh" "$source_dir" "$work/source-date"
expected=$(cat "$work/source-date")
# This build first takes in what changed since it was made (a commit changes the time stamp).
cmake --build "$first" --target installer >"$work/first-build.log"

second=$work/the/second/build/in/a/deeper/folder
second_qt=$second/home/.cache/lottery-windows/$(basename "$qt_prefix")
mkdir -p "$(dirname "$second_qt")"
cp -a "$qt_prefix" "$second_qt"
# The copy's files are as new as the copy, not as old as the source's.
(umask 077 && TZ=Asia/Taipei LC_ALL=C build "$second" "$second_qt" --touch)

status=0
for file in lottery.exe "windows/lottery-$version-windows-x64-setup.exe"; do
    one=$first/$file
    two=$second/source/build/$file
    for built in "$one" "$two"; do
        echo "$(stat -c %s "$built") bytes, sha256 $(sha256sum "$built" | cut -d ' ' -f 1): $built"
    done
    if ! cmp -s "$one" "$two"; then
        echo "$file differs in $(cmp -l "$one" "$two" 2>/dev/null | wc -l) bytes; the first ones" \
            "(offset, octal byte in each):"
        cmp -l "$one" "$two" 2>/dev/null | head -n 8 || true
        status=1
    fi
done

# Qt's own cache (where its sources were built, and where it lies), the sources and the builds.
programs=("$first/lottery.exe" "$second/source/build/lottery.exe")
for folder in "${qt_prefix%/*}" "${second_qt%/*}" "$first" "$second" "$source_dir"; do
    if grep -q -a -F "$folder" "${programs[@]}"; then
        echo "a program names the build's folder $folder:"
        grep -a -o -F "$folder" "${programs[@]}" | sort | uniq -c
        status=1
    fi
done

# The PE header's time stamp, a little-endian number 8 bytes after the "PE\0\0" that the
# 32-bit number at offset 60 points to.
read_u32() { od -An -tu4 -j "$2" -N 4 "$1" | tr -d ' '; }
program=$first/lottery.exe
stamp=$(read_u32 "$program" $(($(read_u32 "$program" 60) + 8)))
echo "the program's time stamp: $stamp; the source's time: $expected"
if [ "$stamp" != "$expected" ]; then
    echo "the program's time stamp is not the source's time"
    status=1
fi

if [ "$status" -eq 0 ]; then
    rm -rf "$work"
fi
exit "$status"
