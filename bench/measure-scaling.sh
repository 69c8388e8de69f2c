#!/usr/bin/env bash
# What a larger window costs: resizing it, and the winner's colour cycle at full screen.
#
#   bench/measure-scaling.sh [-n RUNS] [-o drag|cycle] [PROGRAM]
#                            (default: 3 runs of both halves with build/src/app/lottery)
#
# On a private Xvfb of 1920x1080 and session bus, every run starts the program afresh and
#   drag    with no window manager (so the times are the program's and the X server's), resizes
#           the window from 1080x720 to 1920x1080 in 40 even steps and back, one step at a time,
#           three times: pass 1 with sizes the program has not seen yet, pass 2 with the same sizes
#           again, pass 3 with the widest winner (18446744073709551615) shown and its colours
#           cycling. bench/resizewatch times each step from the resize request to the first paint
#           that covers the whole window at its new size (XDamage), and counts the CPU that the
#           program and the X server used for it.
#   cycle   draws from 1-1000000000 with xdotool, then measures the CPU of the program and of the
#           X server over 10 s of the colour cycle in the 1080x720 window, then over 10 s with the
#           window full screen (1920x1080); and the area that the X server was told was repainted
#           (XDamage) per colour step. Full screen is asked for with F11; where the program does
#           not go full screen on it, the window manager (openbox) is asked with wmctrl.
# It prints median [min - max] over the runs of: per pass the median and the slowest step (also
# to the step's last whole-window paint, for a program that paints the window more than once),
# growing and shrinking steps apart, the mean CPU per step and the most whole-window paints in one
# step; per window size the CPU over 10 s and the repainted area per colour step, and the ratio
# full screen / 1080x720. Figures taken while other work keeps the CPUs busy are not worth much:
# the load average is printed before and after.
# KEEP_BENCH=1 keeps the raw files (step lines, damage logs) and prints where they are.
# Needs (Debian): xvfb x11-utils xdotool dbus openbox wmctrl libx11-dev libxext-dev
# libxdamage-dev gcc.
set -euo pipefail
cd "$(dirname "$0")/.."

runs=3
only=''
drag_steps=40
while getopts 'n:o:' option; do
    case $option in
    n) runs=$OPTARG ;;
    o) only=$OPTARG ;;
    *) sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//' >&2; exit 2 ;;
    esac
done
shift $((OPTIND - 1))
case $only in '' | drag | cycle) ;; *) echo "-o takes drag or cycle" >&2; exit 2 ;; esac
program=$(realpath "${1:-build/src/app/lottery}")
[ -x "$program" ] || { echo "no program at $program: run ./build.sh build first" >&2; exit 2; }

. bench/private-desktop.sh

for client in startwatch resizewatch; do
    cc -O2 -o "$work/$client" "bench/$client.c" -lX11 -lXext -lXdamage
done

monotonic_ms() { /usr/bin/python3 -c 'import time; print(round(time.monotonic() * 1000, 3))'; }
value() { sed -n "s/^$1=//p" "$2" | tail -1; }
schedstat_ns() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{s += $1} END {printf "%.0f", s}'; }
record() { printf '%s\t%s\n' "$1" "$2" >>"$work/results"; }
window_size() { xwininfo -id "$1" | awk '/^  Width:/ {w = $2} /^  Height:/ {h = $2} END {print w "x" h}'; }
is_full_screen() {
    xprop -id "$1" _NET_WM_STATE | grep -q _NET_WM_STATE_FULLSCREEN &&
        [ "$(window_size "$1")" = "$(xdpyinfo | awk '/dimensions:/ {print $2}')" ]
}
# median and largest of one column of numbers ("NA" where there are none)
median_max() {
    sort -g | awk '{v[++n] = $1} END {if (!n) {print "NA NA"; exit}
                                      printf "%s %s\n", (n % 2) ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2, v[n]}'
}

# Starts the program under startwatch and waits for its first paint; sets $child, $pid, $window.
start_program() {
    local result=$1
    shift
    "$work/startwatch" -r "$result" -n '抽籤' -m 100 -T 300 "$@" -- "$program" >/dev/null 2>&1 &
    child=$!
    for _ in $(seq 200); do grep -q '^paint_ms=' "$result" 2>/dev/null && break; sleep 0.05; done
    pid=$(value pid "$result")
    window=$(value win "$result")
    [ -n "$window" ] || { echo "the program showed no window" >&2; exit 1; }
}
stop_program() {
    kill "$pid" 2>/dev/null || true
    wait "$child" 2>/dev/null || true
}

# Records the figures of one drag pass from resizewatch's step lines.
record_pass() {
    local pass=$1 steps=$2 median max
    read -r median max < <(awk '{print $5}' "$steps" | grep -v NA | median_max)
    record "${pass}_median" "$median"
    record "${pass}_max" "$max"
    read -r _ max < <(awk '{print $6}' "$steps" | grep -v NA | median_max)
    record "${pass}_last_max" "$max"
    read -r median _ < <(awk -v n="$drag_steps" 'NR <= n {print $5}' "$steps" | grep -v NA | median_max)
    record "${pass}_grow_median" "$median"
    read -r median _ < <(awk -v n="$drag_steps" 'NR > n {print $5}' "$steps" | grep -v NA | median_max)
    record "${pass}_shrink_median" "$median"
    # CPU per step is a mean: growing steps cost far more than shrinking ones.
    record "${pass}_program_cpu" "$(awk '{s += $8} END {printf "%.2f", s / NR}' "$steps")"
    record "${pass}_server_cpu" "$(awk '{s += $9} END {printf "%.2f", s / NR}' "$steps")"
    read -r _ max < <(awk '{print $7}' "$steps" | median_max)
    record "${pass}_frames" "$max"
    local missing
    missing=$(grep -c ' NA NA ' "$steps" || true)
    [ "$missing" -eq 0 ] || echo "$pass: $missing steps showed no frame at the new size" >&2
}

drag_once() {
    local run=$1
    start_program "$work/drag$run.res"
    sleep 0.5
    for pass in pass1 pass2; do
        "$work/resizewatch" -w "$window" -s "$drag_steps" -p "$pid" -x "$xvfb" \
            >"$work/drag$run.$pass" || true
        record_pass "$pass" "$work/drag$run.$pass"
    done
    xdotool windowfocus --sync "$window"
    xdotool type --delay 10 18446744073709551615-18446744073709551615
    xdotool key Tab
    sleep 0.3
    xdotool key space
    sleep 3 # 20 number steps of 100 ms, then the winner and its colours
    "$work/resizewatch" -w "$window" -s "$drag_steps" -p "$pid" -x "$xvfb" \
        >"$work/drag$run.pass3" || true
    record_pass pass3 "$work/drag$run.pass3"
    stop_program
}

# CPU of the program and the X server over 10 s, and the damage the program caused meanwhile.
measure_cycle() {
    local size=$1 t0=$2 damage=$3 before_program before_server from to
    before_program=$(schedstat_ns "$pid")
    before_server=$(schedstat_ns "$xvfb")
    from=$(monotonic_ms)
    sleep 10
    to=$(monotonic_ms)
    record "cycle_${size}_program_cpu" \
        "$(awk -v a="$before_program" -v b="$(schedstat_ns "$pid")" 'BEGIN {printf "%.1f", (b - a) / 1e6}')"
    record "cycle_${size}_server_cpu" \
        "$(awk -v a="$before_server" -v b="$(schedstat_ns "$xvfb")" 'BEGIN {printf "%.1f", (b - a) / 1e6}')"
    # Damage closer than 40 ms is one repaint.
    record "cycle_${size}_area_per_step" "$(awk -v from="$((${from%.*} - ${t0%.*}))" \
        -v to="$((${to%.*} - ${t0%.*}))" '$1 >= from && $1 < to {
            if (!n || $1 - last > 40) n++
            last = $1; area += $4 * $5 }
        END {printf "%.1f", n ? area / n / 1000 : 0}' "$damage")"
}

cycle_once() {
    local run=$1
    local result="$work/cycle$run.res" t0
    start_program "$result" -d "$work/cycle$run.damage"
    t0=$(value t0_mono_ms "$result")
    # Started after the window is mapped, as startwatch finds top-levels among the root's
    # children; the window manager then takes the window in its frame.
    openbox --sm-disable >/dev/null 2>&1 &
    window_manager=$!
    for _ in $(seq 100); do xprop -id "$window" _NET_FRAME_EXTENTS | grep -q = && break; sleep 0.05; done
    wmctrl -i -a "$window"
    for _ in $(seq 100); do [ "$(xdotool getwindowfocus)" = $((window)) ] && break; sleep 0.05; done
    xdotool type --delay 10 1-1000000000
    xdotool key Tab
    sleep 0.3
    xdotool key space
    sleep 3 # the draw, then the colour cycle runs on its own
    measure_cycle normal "$t0" "$work/cycle$run.damage"

    xdotool key F11
    local method=F11
    for _ in $(seq 20); do is_full_screen "$window" && break; sleep 0.1; done
    if ! is_full_screen "$window"; then
        method='the window manager (wmctrl): the program has no F11'
        wmctrl -i -r "$window" -b add,fullscreen
        for _ in $(seq 20); do is_full_screen "$window" && break; sleep 0.1; done
    fi
    is_full_screen "$window" || { echo "the window did not go full screen" >&2; exit 1; }
    echo "$method" >"$work/full-screen-method"
    sleep 1
    measure_cycle full "$t0" "$work/cycle$run.damage"
    stop_program
    kill "$window_manager" 2>/dev/null || true
    wait "$window_manager" 2>/dev/null || true
}

echo "# $(basename "$program"): $runs runs on Xvfb $DISPLAY ($(xdpyinfo | awk '/dimensions:/ {print $2}')), $(nproc) CPUs, load $(cut -d' ' -f1-3 /proc/loadavg)"
# A first start that is not measured, so that every run finds the libraries and fonts in memory.
start_program "$work/warmup.res"
stop_program
: >"$work/results"
for run in $(seq "$runs"); do
    [ "$only" = cycle ] || drag_once "$run"
    [ "$only" = drag ] || cycle_once "$run"
    printf '.' >&2
done
echo >&2

[ "$only" = cycle ] || echo "drag 1080x720 -> 1920x1080 in 40 steps and back, no window manager: resize -> whole window painted"
[ "$only" = drag ] || echo "colour cycle after a draw; full screen by $(cat "$work/full-screen-method")"
awk -F'\t' '
    { values[$1] = ($1 in values) ? values[$1] " " $2 : $2; if (!($1 in seen)) { order[++n] = $1; seen[$1] = 1 } }
    END {
        pass["pass1"] = "pass 1 (new sizes)"
        pass["pass2"] = "pass 2 (sizes seen)"
        pass["pass3"] = "pass 3 (winner cycling)"
        figure["median"] = "median step, ms"
        figure["max"] = "slowest step, ms"
        figure["last_max"] = "slowest step to its last whole paint, ms"
        figure["grow_median"] = "median growing step, ms"
        figure["shrink_median"] = "median shrinking step, ms"
        figure["program_cpu"] = "program CPU per step (mean), ms"
        figure["server_cpu"] = "X server CPU per step (mean), ms"
        figure["frames"] = "most whole-window paints in a step"
        size["normal"] = "1080x720"
        size["full"] = "full screen"
        figure["program_cpu_10s"] = "program CPU over 10 s, ms"
        figure["server_cpu_10s"] = "X server CPU over 10 s, ms"
        figure["area_per_step"] = "repainted area per colour step, kpx"
        for (i = 1; i <= n; i++) {
            key = order[i]
            if (key ~ /^pass/) {
                p = substr(key, 1, 5)
                label = pass[p] ": " figure[substr(key, 7)]
            } else {
                split(key, part, "_")
                what = substr(key, length("cycle_" part[2] "_") + 1)
                label = size[part[2]] ": " figure[what (what ~ /cpu$/ ? "_10s" : "")]
            }
            report(label, values[key])
        }
        # full screen / 1080x720, run by run
        for (w = 1; w <= 3; w++) {
            what = w == 1 ? "program_cpu" : w == 2 ? "server_cpu" : "both"
            full = ""
            if (w < 3) {
                k = split(values["cycle_full_" what], f, " ")
                split(values["cycle_normal_" what], m, " ")
            } else {
                k = split(values["cycle_full_program_cpu"], f, " ")
                split(values["cycle_full_server_cpu"], fs, " ")
                split(values["cycle_normal_program_cpu"], m, " ")
                split(values["cycle_normal_server_cpu"], ms, " ")
                for (r = 1; r <= k; r++) { f[r] += fs[r]; m[r] += ms[r] }
            }
            if (!k) continue
            ratios = ""
            for (r = 1; r <= k; r++) ratios = ratios (r > 1 ? " " : "") (m[r] > 0 ? f[r] / m[r] : 0)
            label = w == 1 ? "program CPU" : w == 2 ? "X server CPU" : "program + X server CPU"
            report("full screen / 1080x720: " label, ratios)
        }
    }
    function report(label, list,    k, v, a, b, t, median, counts) {
        k = split(list, v, " ")
        for (a = 2; a <= k; a++) { t = v[a] + 0; for (b = a - 1; b >= 1 && v[b] + 0 > t; b--) v[b + 1] = v[b]; v[b + 1] = t }
        median = (k % 2) ? v[(k + 1) / 2] : (v[k / 2] + v[k / 2 + 1]) / 2
        counts = 1
        for (a = 1; a <= k; a++) if (v[a] != int(v[a])) counts = 0
        printf "%-64s %8s  [%s - %s]\n", label, number(median, counts), number(v[1], counts), number(v[k], counts)
    }
    function number(x, counts) {
        return counts ? sprintf("%g", x) : sprintf(x >= 100 ? "%.0f" : x >= 10 ? "%.1f" : "%.2f", x)
    }' "$work/results"
echo "# load $(cut -d' ' -f1-3 /proc/loadavg)"
