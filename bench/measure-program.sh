#!/usr/bin/env bash
# Start-up, memory, idle cost and timer cadence of the real program, on a private Xvfb.
#
#   bench/measure-program.sh [-n RUNS] [PROGRAM]      (default: 5 runs of build/src/app/lottery)
#
# Every run starts the program under startwatch (an X client that times, from X events, when the
# window is mapped and when its text is painted), reads its memory 3 s after start, draws from
# 1-1000000000 with xdotool (so that no two steps in a row show the same number and every step
# repaints), and logs the window's repaints (XDamage) throughout. It prints median [min-max]
# over the runs of:
#   start-up   exec -> window mapped; exec -> texts painted
#   memory     VmRSS and Pss 3 s after start, VmRSS after the draw and 10 s of colour cycle
#   idle CPU   CPU the program used over 10 s while the winner's colours cycle (schedstat)
#   cadence    intervals between the repaints of the 20 number steps and the winner (100 ms),
#              and between the colour steps (500 ms): mean and largest deviation
# and then the figures of build/bench/range_bench (range check and draw) and build/bench/entry_bench
# (keystrokes in a growing entry).
# KEEP_BENCH=1 keeps the raw files (damage logs, startwatch results) and prints where they are.
# Needs (Debian): xvfb x11-utils xdotool dbus libx11-dev libxext-dev libxdamage-dev gcc.
set -euo pipefail
cd "$(dirname "$0")/.."

runs=5
. bench/run-count.sh
program=$(realpath "${1:-build/src/app/lottery}")
[ -x "$program" ] || { echo "no program at $program: run ./build.sh build first" >&2; exit 2; }

. bench/private-desktop.sh

cc -O2 -o "$work/startwatch" bench/startwatch.c -lX11 -lXext -lXdamage

now_ms() { echo $((10#${EPOCHREALTIME/./} / 1000)); }
monotonic_ms() { /usr/bin/python3 -c 'import time; print(round(time.monotonic() * 1000, 3))'; }
value() { sed -n "s/^$1=//p" "$2" | tail -1; }
schedstat_ns() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{s += $1} END {printf "%.0f", s}'; }
record() { printf '%s\t%s\n' "$1" "$2" >>"$work/results"; }

# Repaints of the result label (the lowest widget, whose top never moves) after a time; damage
# closer than 40 ms is one repaint, timed by its last damage: the busy text and the first number
# come a few ms apart.
result_repaints_after() {
    awk -v after="$1" '$1 >= after {t[++n] = $1; y[n] = $3}
        END {for (i = 1; i <= n; i++) if (y[i] == y[n]) {
                 if (m && t[i] - last > 40) print last
                 last = t[i]; m++ }
             if (m) print last}' "$2"
}
# mean interval and largest |interval - period| of a list of times
cadence() {
    awk -v period="$1" 'NR > 1 {d = $1 - prev; s += d; n++; dev = d - period; if (dev < 0) dev = -dev
                                 if (dev > max) max = dev} {prev = $1}
                        END {if (n) printf "%.1f %.1f\n", s / n, max; else print "NA NA"}'
}

run_once() {
    local run=$1
    local result="$work/run$run" start window
    start=$(now_ms)
    "$work/startwatch" -r "$result.res" -n '抽籤' -m 100 -T 40 -d "$result.damage" -- "$program" \
        >/dev/null 2>&1 &
    child=$!
    for _ in $(seq 200); do grep -q '^paint_ms=' "$result.res" 2>/dev/null && break; sleep 0.05; done
    sleep $((3 - ($(now_ms) - start) / 1000)) 2>/dev/null || true
    local pid
    pid=$(value pid "$result.res")
    record map_ms "$(value map_ms "$result.res")"
    record paint_ms "$(value paint_ms "$result.res")"
    record rss_mib "$(awk '/^VmRSS:/ {printf "%.1f", $2 / 1024}' "/proc/$pid/status")"
    record pss_mib "$(awk '/^Pss:/ {printf "%.1f", $2 / 1024}' "/proc/$pid/smaps_rollup")"

    window=$(value win "$result.res")
    xdotool windowfocus --sync "$window"
    xdotool type --delay 10 1-1000000000
    xdotool key Tab
    sleep 0.3 # keeps the focus change apart from the draw
    local clicked
    clicked=$(awk -v now="$(monotonic_ms)" -v t0="$(value t0_mono_ms "$result.res")" 'BEGIN {print now - t0}')
    xdotool key space
    sleep 3 # the draw, then the colour cycle runs on its own
    local before after
    before=$(schedstat_ns "$pid")
    sleep 10
    after=$(schedstat_ns "$pid")
    record idle_cycle_cpu_ms "$(awk -v a="$before" -v b="$after" 'BEGIN {printf "%.1f", (b - a) / 1e6}')"
    record rss_after_draw_mib "$(awk '/^VmRSS:/ {printf "%.1f", $2 / 1024}' "/proc/$pid/status")"

    result_repaints_after "$clicked" "$result.damage" >"$result.bursts"
    # the busy text and the first number, 19 more numbers, the winner; then colour steps
    read -r mean maxdev < <(head -n 21 "$result.bursts" | cadence 100)
    record number_step_mean_ms "$mean"
    record number_step_maxdev_ms "$maxdev"
    read -r mean maxdev < <(tail -n +21 "$result.bursts" | cadence 500)
    record color_step_mean_ms "$mean"
    record color_step_maxdev_ms "$maxdev"

    kill "$pid" 2>/dev/null || true
    wait "$child" 2>/dev/null || true
}

echo "# $(basename "$program"): $runs runs on Xvfb $DISPLAY, $(nproc) CPUs, load $(cut -d' ' -f1-3 /proc/loadavg)"
run_once warmup >/dev/null
: >"$work/results"
for run in $(seq "$runs"); do
    run_once "$run"
    printf '.' >&2
done
echo >&2

awk -F'\t' '
    { values[$1] = ($1 in values) ? values[$1] " " $2 : $2; if (!($1 in seen)) { order[++n] = $1; seen[$1] = 1 } }
    END {
        label["map_ms"] = "start-up: exec -> window mapped, ms"
        label["paint_ms"] = "start-up: exec -> texts painted, ms"
        label["rss_mib"] = "memory: VmRSS 3 s after start, MiB"
        label["pss_mib"] = "memory: Pss 3 s after start, MiB"
        label["idle_cycle_cpu_ms"] = "CPU over 10 s of colour cycle, ms"
        label["rss_after_draw_mib"] = "memory: VmRSS after draw and cycle, MiB"
        label["number_step_mean_ms"] = "number steps: mean interval, ms"
        label["number_step_maxdev_ms"] = "number steps: max |interval - 100|, ms"
        label["color_step_mean_ms"] = "colour steps: mean interval, ms"
        label["color_step_maxdev_ms"] = "colour steps: max |interval - 500|, ms"
        for (i = 1; i <= n; i++) {
            k = split(values[order[i]], v, " ")
            for (a = 2; a <= k; a++) { t = v[a] + 0; for (b = a - 1; b >= 1 && v[b] + 0 > t; b--) v[b + 1] = v[b]; v[b + 1] = t }
            median = (k % 2) ? v[(k + 1) / 2] : (v[k / 2] + v[k / 2 + 1]) / 2
            printf "%-42s %8.1f  [%g - %g]\n", label[order[i]], median, v[1], v[k]
        }
    }' "$work/results"

for bench in range_bench entry_bench; do
    bench=$(dirname "$program")/../../bench/$bench
    if [ -x "$bench" ]; then
        echo
        "$bench"
    fi
done
