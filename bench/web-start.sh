#!/usr/bin/env bash
# Start-up of the page in headless Chromium (bench/web-start.mjs), beside the desktop program's
# from bench/measure-program.sh when that program is built.
#
#   bench/web-start.sh [-n RUNS] [BUILD_DIR]      (default: 15 runs of the page in build/)
#
# The build folder must have been configured with -DLOTTERY_WEB=ON and built; puppeteer-core is
# installed there from tests/web's lock file, as the tests install it, when it is missing.
# Needs (Debian): chromium nodejs npm; for the desktop figures those of bench/measure-program.sh.
set -euo pipefail
cd "$(dirname "$0")/.."

runs=15
. bench/run-count.sh
build=$(realpath "${1:-build}")
page=$(ls "$build"/web/lottery-*.html 2>/dev/null | head -n 1)
[ -n "$page" ] || { echo "no page in $build/web: build it with -DLOTTERY_WEB=ON first" >&2; exit 2; }
modules=$build/tests/web
if [ ! -d "$modules/node_modules/puppeteer-core" ]; then
    (cd "$modules" && npm ci --no-audit --no-fund --prefer-offline >&2)
fi

LOTTERY_PAGE=$page LOTTERY_WEB_MODULES=$modules node bench/web-start.mjs "$runs"

if [ -x "$build/src/app/lottery" ]; then
    echo
    bench/measure-program.sh -n 5 "$build/src/app/lottery" | grep -E '^# |^start-up'
fi
