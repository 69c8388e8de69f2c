#!/usr/bin/env bash
# The soak: a draw every 2.5 s for an hour (or as long as asked), every winner read back from the
# window as a screen reader reads it, the slowest answer to _NET_WM_PING, and the growth of the
# program's private dirty memory per hour over the second half of the run.
#
#   bench/soak.sh [-t SECONDS] [-i INTERVAL] [PROGRAM]
#                 (default: 3600 s, 2.5 s, build/src/app/lottery)
#
# It runs on an Xvfb and desktop session of its own. Needs (Debian): xvfb xdotool dbus
# at-spi2-core gir1.2-atspi-2.0 python3-gi python3-xlib.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=3600
interval=2.5
while getopts 't:i:' option; do
    case $option in
    t) seconds=$OPTARG ;;
    i) interval=$OPTARG ;;
    *) sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//' >&2; exit 2 ;;
    esac
done
shift $((OPTIND - 1))
program=$(realpath "${1:-build/src/app/lottery}")
[ -x "$program" ] || { echo "no program at $program: run ./build.sh build first" >&2; exit 2; }

echo "load average at the start: $(cut -d' ' -f1-3 /proc/loadavg)"
status=0
/usr/bin/python3 bench/soak.py --seconds "$seconds" --interval "$interval" "$program" || status=$?
echo "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
exit $status
