#!/bin/sh
# Builds the installer with makensis from a copy of the program whose file time is
# SOURCE_DATE_EPOCH. The installer keeps each file's time, to give it back to the installed file,
# and everything else it holds comes from the script and the files' contents: so the same program
# gives the same installer, byte for byte. makensis reads no settings of the machine
# (/etc/nsisconf.nsh) or of the user (~/.nsisconf.nsh), which could change it.
#   SOURCE_DATE_EPOCH=SECONDS make-installer.sh MAKENSIS INSTALLER_NSI VERSION PROGRAM ICON LICENSE OUTFILE
set -eu

if [ $# -ne 7 ]; then
    echo "usage: SOURCE_DATE_EPOCH=SECONDS $0 MAKENSIS INSTALLER_NSI VERSION PROGRAM ICON LICENSE OUTFILE" >&2
    exit 2
fi
: "${SOURCE_DATE_EPOCH:?the time to give the installed files, in seconds since 1970}"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$4" "$work/lottery.exe"
touch -d "@$SOURCE_DATE_EPOCH" "$work/lottery.exe"
"$1" -V2 -NOCONFIG -DVERSION="$3" -DPROGRAM="$work/lottery.exe" -DICON="$5" -DLICENSE="$6" -DOUTFILE="$7" "$2"
