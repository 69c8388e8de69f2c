#!/usr/bin/env bash
# How fast the window answers a window manager's pings while it refuses pastes of 10 MB, from the
# clipboard and from the primary selection, on a virtual X server: it prints each paste's slowest
# answer and how long the selection's owner alone took to hand it over. Goal: within 250 ms, or
# within 100 ms of the handover where that alone takes longer, stretched by the load on a machine
# busier than its cores; the best of three tries counts. The test suite's paste_under_xvfb checks
# the same pastes but judges only that every ping is answered.
#
#   bench/paste-answers.sh [PROGRAM]     (default: build/src/app/lottery)
#
# Needs (Debian): xvfb xdotool xclip dbus python3-xlib.
set -euo pipefail
cd "$(dirname "$0")/.."
program=${1:-build/src/app/lottery}
PASTE_TEST_ANSWER_TIMES=on QT_QPA_PLATFORM=xcb exec xvfb-run -a -s "-screen 0 1280x1024x24" \
    dbus-run-session -- /usr/bin/python3 tests/program/test_program.py "$program" PasteTest
