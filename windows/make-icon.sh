#!/bin/sh
# Makes the Windows icon from the program's SVG icon: make-icon.sh SVG OUT.ico
# The layers are the sizes Windows asks for in menus, lists, the taskbar and Explorer's views;
# the 256-pixel layer is kept as PNG, as Windows expects, so that the file stays small.
set -eu

if [ $# -ne 2 ]; then
    echo "usage: $0 SVG OUT.ico" >&2
    exit 2
fi
svg=$1
out=$2

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for size in 16 24 32 48 64 128; do
    rsvg-convert --width "$size" --height "$size" --keep-aspect-ratio \
        --output "$work/$size.png" "$svg"
    set -- "$@" "$work/$size.png"
done
rsvg-convert --width 256 --height 256 --keep-aspect-ratio --output "$work/256.png" "$svg"

shift 2
icotool --create --output "$work/icon.ico" "$@" --raw="$work/256.png"
mv "$work/icon.ico" "$out"
