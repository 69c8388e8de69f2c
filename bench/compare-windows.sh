#!/usr/bin/env bash
# Whether two builds of the program draw the same window, pixel for pixel: at start and with the
# widest winner in red. Runs bench/compare-windows.py on a private Xvfb and session bus.
#
#   bench/compare-windows.sh PROGRAM_A PROGRAM_B [PNG_DIR]
#
# Needs (Debian): xvfb xauth dbus xdotool python3-xlib.
set -euo pipefail
[ $# -ge 2 ] || { sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//' >&2; exit 2; }
here=$(dirname "$0")
# A display that no X server has: the lock file shows one started with this /tmp, the abstract
# socket one started with another (in a chroot or a container on the same machine).
display=99
while [ -e "/tmp/.X$display-lock" ] || grep -q "@/tmp/.X11-unix/X$display\$" /proc/net/unix; do
    display=$((display + 1))
done
exec xvfb-run --server-num="$display" --server-args='-screen 0 1280x1024x24 -dpi 96 -noreset' \
    dbus-run-session -- /usr/bin/python3 "$here/compare-windows.py" "$(realpath "$1")" \
    "$(realpath "$2")" ${3:+"$3"}
