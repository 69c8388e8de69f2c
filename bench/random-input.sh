#!/usr/bin/env bash
# Seeded random input on the optimised program for as long as asked, as the sanitizer suite's
# random_input_under_sanitizers does for two minutes: typing in many scripts, editing, clicks,
# menus, pastes of up to 10 MB, presses during draws and window-manager requests, in a desktop
# session of its own with openbox. It prints the seed and how fast the window answered its pings
# (one a second): median, 99th percentile and slowest, apart for those sent during and just after
# pastes over 1 MB, and the slowest with what was going on. Goal: every answer within 250 ms
# outside those pastes.
#
#   bench/random-input.sh [-t SECONDS] [--seed SEED] [PROGRAM]
#                         (default: 1800 s, a fresh seed, build/src/app/lottery)
#
# It stops at the first fault the test would fail on (the program ending, a result label text
# or entry length that is not the program's, no winner from a last draw, status other than 0 on
# close), except slow pings, which it measures. Needs (Debian): xvfb xdotool xclip openbox dbus
# at-spi2-core gir1.2-atspi-2.0 python3-gi python3-xlib.
set -euo pipefail
cd "$(dirname "$0")/.."
exec /usr/bin/python3 tests/program/test_random_input.py --seconds 1800 --latency --latency-goal 0.25 \
    "$@"
