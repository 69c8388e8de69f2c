#!/bin/sh
# Writes the time that the files built from this source carry, in seconds since 1970, into OUT,
# and leaves OUT untouched when it holds that time already, so that nothing is built again for it.
#   source-date.sh SOURCE_DIR OUT
# It is SOURCE_DATE_EPOCH when that is set; else the time of the source's last commit; else, in a
# tree without its git history, the time of the newest entry in debian/changelog, which is the
# time that dpkg gives a package built from the same tree. Never the time of the build: two builds
# of one source then write the same bytes, wherever and whenever they run.
set -eu

if [ $# -ne 2 ]; then
    echo "usage: $0 SOURCE_DIR OUT" >&2
    exit 2
fi
source_dir=$1
out=$2

if [ -n "${SOURCE_DATE_EPOCH:-}" ]; then
    epoch=$SOURCE_DATE_EPOCH
elif [ -e "$source_dir/.git" ]; then
    # A git that cannot read the history (not installed, or a repository of another user) fails
    # here rather than taking another time that a second build would not take.
    epoch=$(git -C "$source_dir" log -1 --format=%ct)
else
    epoch=$(dpkg-parsechangelog -l "$source_dir/debian/changelog" -S Timestamp)
fi
case $epoch in
'' | *[!0-9]*)
    echo "$0: no time in seconds since 1970: '$epoch'" >&2
    exit 1
    ;;
esac

if [ "$(cat "$out" 2>/dev/null)" != "$epoch" ]; then
    echo "$epoch" >"$out.new"
    mv "$out.new" "$out"
fi
