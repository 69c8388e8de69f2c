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
exec /usr/bin/python3 bench/soak.py "$@"
