#!/usr/bin/env bash
# Seeded random input to the page for as long as asked, as the suite's web_random_input_in_*
# does for a minute (tests/web/random-input.test.mjs): typing in many scripts, editing keys,
# pastes of up to 100,000 characters, presses by mouse, Space and Enter, presses during draws,
# resizes and focus moves. It prints the seed, what the input did, how long the page kept its
# main thread after an event or a timer (the slowest, with what was going on) and how late the
# latest step came. Goal: no task over 250 ms outside inserts over 10,000 characters, which it
# judges at the end: it fails when the page missed it. The suite's minute of the same judges the
# page's behaviour only, as those times are the machine's load as much as the page's work; on a
# busy machine, a missed goal here is worth a run on an idle one.
#
#   bench/web-random-input.sh [-t SECONDS] [--seed SEED] [--browser chromium|webkit] [BUILD_DIR]
#                             (default: 1800 s, a fresh seed, chromium, build/)
#
# It stops at the first fault the test would fail on. The build folder must have been configured with -DLOTTERY_WEB=ON and built; puppeteer-core is
# installed there from tests/web's lock file, as the tests install it, when it is missing.
# Needs (Debian): nodejs npm, and chromium, or libwebkit2gtk-4.1-0 webkit2gtk-driver xvfb.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=1800
seed=
browser=chromium
while [ $# -gt 0 ]; do
    case "$1" in
    -t) seconds=$2; shift 2 ;;
    --seed) seed=$2; shift 2 ;;
    --browser) browser=$2; shift 2 ;;
    -*) echo "usage: $0 [-t SECONDS] [--seed SEED] [--browser chromium|webkit] [BUILD_DIR]" >&2; exit 2 ;;
    *) break ;;
    esac
done
. bench/web-build.sh

output=$(mktemp)
trap 'rm -f "$output"' EXIT
cd tests/web
LOTTERY_PAGE=$page LOTTERY_WEB_MODULES=$modules LOTTERY_BROWSER=$browser LOTTERY_SECONDS=$seconds \
    LOTTERY_SEED=$seed node --test random-input.test.mjs | tee "$output"
# The figures' line: "page tasks over 50 ms: N, over 250 ms: M, but for inserts over ...".
long=$(sed -n 's/.*page tasks over 50 ms: [0-9]*, over 250 ms: \([0-9]*\),.*/\1/p' "$output")
if [ -z "$long" ]; then
    echo "no figures of the page's tasks: the run ended before its figures" >&2
    exit 1
fi
load=$(cut -d' ' -f1-3 /proc/loadavg)
goal="goal: no page task over 250 ms outside inserts over 10,000 characters"
if [ "$long" -eq 0 ]; then
    echo "$goal: met (load average $load)"
else
    echo "$goal: NOT met, $long tasks (load average $load)"
    exit 1
fi
