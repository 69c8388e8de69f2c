# Sourced by the page's benchmarks: finds the page built in the build folder $1 (build/ when
# none is given) into $page, and puppeteer-core's folder into $modules, installing it there from
# tests/web's lock file, as the tests do, when it is missing.
build=$(realpath "${1:-build}")
page=$(ls "$build"/web/lottery-*.html 2>/dev/null | head -n 1)
[ -n "$page" ] || { echo "no page in $build/web: build it with -DLOTTERY_WEB=ON first" >&2; exit 2; }
modules=$build/tests/web
if [ ! -d "$modules/node_modules/puppeteer-core" ]; then
    (cd "$modules" && npm ci --no-audit --no-fund --prefer-offline --ignore-scripts >&2)
fi
