#!/usr/bin/env bash
# Start-up of two builds of the Windows program under wine, side by side, in one run: each is
# started in turn, OLD then NEW, RUNS times, in one wine prefix with a wineserver that stays, on a
# private Xvfb, under startwatch (which times from X events when the window is mapped and when
# its texts are painted). Prints each file's size, the median [min-max] of both times for each
# build, and the ratio NEW / OLD of the medians: below 1 is faster.
#
#   bench/wine-start.sh [-n RUNS] OLD.exe NEW.exe      (default: 9 runs of each)
#
# The first start of each, which fills wine's caches of the prefix and the system's file cache,
# is left out.
# Needs (Debian): wine wine64 xvfb x11-utils dbus libx11-dev libxext-dev libxdamage-dev gcc.
set -euo pipefail
cd "$(dirname "$0")/.."

runs=9
. bench/run-count.sh
[ $# -eq 2 ] || { sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//' >&2; exit 2; }
old=$(realpath "$1")
new=$(realpath "$2")

. bench/private-desktop.sh
cc -O2 -o "$work/startwatch" bench/startwatch.c -lX11 -lXext -lXdamage

export WINEPREFIX=$work/prefix
wine=tests/windows/wine.sh
end_wine() {
    "$wine" stop >/dev/null 2>&1 || true
    end_private_desktop
}
trap end_wine EXIT
"$wine" start 2>/dev/null

value() { sed -n "s/^$1=//p" "$2" | tail -1; }

# start_once PROGRAM RESULT: starts the program, waits for its texts painted (or its end), then
# ends it and waits until it has gone.
start_once() {
    "$work/startwatch" -r "$2" -n '抽籤' -m 100 -T 120 -- "$wine" "$1" >/dev/null 2>&1 &
    local watch=$!
    for _ in $(seq 1200); do
        grep -q '^\(paint_ms\|status\)=' "$2" 2>/dev/null && break
        sleep 0.1
    done
    kill "$watch" 2>/dev/null || true
    wait "$watch" 2>/dev/null || true
    [ "$(value status "$2")" != nopaint ] && [ -n "$(value paint_ms "$2")" ] ||
        { echo "$1: no window painted within 120 s" >&2; exit 1; }
}

start_once "$old" "$work/warmup-old"
start_once "$new" "$work/warmup-new"
: >"$work/results"
for run in $(seq "$runs"); do
    for build in old new; do
        program=$old
        [ "$build" = new ] && program=$new
        start_once "$program" "$work/$build$run"
        printf '%s\t%s\t%s\n' "$build" "$(value map_ms "$work/$build$run")" \
            "$(value paint_ms "$work/$build$run")" >>"$work/results"
    done
    printf '.' >&2
done
echo >&2

echo "# wine start-up, $runs runs of each, $(wine --version), $(nproc) CPUs, load $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-6s %10s bytes  %s\n' old "$(stat -c %s "$old")" "$old" new "$(stat -c %s "$new")" "$new"
awk -F'\t' '
    function median(list,    v, k, a, b, t) {
        k = split(list, v, " ")
        for (a = 2; a <= k; a++) { t = v[a] + 0; for (b = a - 1; b >= 1 && v[b] + 0 > t; b--) v[b + 1] = v[b]; v[b + 1] = t }
        low = v[1]; high = v[k]
        return (k % 2) ? v[(k + 1) / 2] : (v[k / 2] + v[k / 2 + 1]) / 2
    }
    { map[$1] = map[$1] " " $2; paint[$1] = paint[$1] " " $3 }
    END {
        label["map"] = "exec -> window mapped, ms"; label["paint"] = "exec -> texts painted, ms"
        for (i = 1; i <= 2; i++) {
            what = i == 1 ? "map" : "paint"
            for (j = 1; j <= 2; j++) {
                build = j == 1 ? "old" : "new"
                m[build] = median(what == "map" ? map[build] : paint[build])
                printf "%-28s %-4s %8.1f  [%g - %g]\n", label[what], build, m[build], low, high
            }
            printf "%-28s new / old: %.3f\n", label[what], m["new"] / m["old"]
        }
    }' "$work/results"
