#!/usr/bin/env bash
# Start-up of the page beside an empty page in the same browser (bench/web-start.mjs): from the
# start of navigation to a press that starts a draw, against the empty page's load event, and
# their ratio, with the page without its core for what the rest of it costs; then the desktop
# program's start-up from bench/measure-program.sh when that program is built.
#
#   bench/web-start.sh [-n RUNS] [BROWSER ...] [BUILD_DIR]
#
# (default: 15 turns in chromium and webkit, the page in build/). BROWSER is chromium, firefox or
# webkit. The build folder must have been configured with -DLOTTERY_WEB=ON and built;
# puppeteer-core is installed there from tests/web's lock file, as the tests install it, when it
# is missing.
# Needs (Debian): chromium firefox-esr webkit2gtk-driver nodejs npm, for the browsers asked for;
# for the desktop figures those of bench/measure-program.sh.
set -euo pipefail
cd "$(dirname "$0")/.."

runs=15
. bench/run-count.sh
browsers=()
while [ $# -gt 0 ] && [[ $1 =~ ^(chromium|firefox|webkit)$ ]]; do
    browsers+=("$1")
    shift
done
[ ${#browsers[@]} -gt 0 ] || browsers=(chromium webkit)
. bench/web-build.sh

status=0
for browser in "${browsers[@]}"; do
    LOTTERY_PAGE=$page LOTTERY_WEB_MODULES=$modules node bench/web-start.mjs "$runs" "$browser" ||
        { echo "# $browser: not measured"; status=1; }
    echo
done

if [ -x "$build/src/app/lottery" ]; then
    bench/measure-program.sh -n 5 "$build/src/app/lottery" | grep -E '^# |^start-up'
fi
exit $status
