#!/usr/bin/env bash
# How long the window freezes when the first digit of another script is typed into the entry.
#
#   bench/first-exotic-digit.sh [-n RUNS] [BENCH]     (default: 5 runs of build/bench/digit_bench)
#
# The first character of a script that the entry's own faces lack makes Qt look for a face that
# has it; that happens once per script and process, inside the keystroke. Each run starts
# build/bench/digit_bench afresh on a private Xvfb and session bus with the program's window
# shown and painted, types one digit and repaints the entry, then a second digit of the same
# script. Per script it prints median [min-max] over the runs of wall and CPU milliseconds for
# the first digit, and the median wall time of the second. Scripts: ASCII for reference, then a
# digit set from each kind of face that the Debian package depends on (Noto UI, DejaVu, Unifont)
# and one that needs OpenType shaping. Last, how many of Qt's "OpenType support missing" lines
# a run printed on standard error.
# Needs (Debian): xvfb x11-utils dbus.
set -euo pipefail
cd "$(dirname "$0")/.."

runs=5
. bench/run-count.sh
bench=$(realpath "${1:-build/bench/digit_bench}")
[ -x "$bench" ] || { echo "no benchmark at $bench: run ./build.sh build first" >&2; exit 2; }

. bench/private-desktop.sh

# The median, smallest and largest of the numbers on stdin, as "median [min-max]".
summary() {
    sort -n | awk '{v[++n] = $1} END {
        m = n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2
        printf "%7.1f [%.1f-%.1f]", m, v[1], v[n]}'
}

echo "# $(nproc) CPUs, load $(cut -d' ' -f1-3 /proc/loadavg); $runs runs; ms"
printf '%-20s %-24s %-24s %7s %9s\n' script 'first digit, wall' 'first digit, CPU' second 'OT lines'
for sample in 30:ASCII 966:Devanagari 1040:Myanmar 17E0:Khmer 7C0:NKo 11066:Brahmi 16AC0:Tangsa; do
    zero=${sample%%:*}
    for run in $(seq "$runs"); do
        QT_QPA_PLATFORM=xcb "$bench" "$zero" >>"$work/$zero.out" 2>>"$work/$zero.err$run"
    done
    printf '%-20s %-24s %-24s %7s %9s\n' "U+$zero ${sample#*:}" \
        "$(awk '{print $1}' "$work/$zero.out" | summary)" \
        "$(awk '{print $2}' "$work/$zero.out" | summary)" \
        "$(awk '{print $3}' "$work/$zero.out" | summary | awk '{print $1}')" \
        "$(grep -c 'OpenType support missing' "$work/$zero.err1" || true)"
done
