#!/usr/bin/env bash
# Instructions from exec to the window's first paint, and memory and threads once idle.
#
#   bench/first-paint.sh [-n RUNS] [PROGRAM ...]     (default: 3 runs of build/src/app/lottery)
#
# Instruction counts do not depend on the machine's load, so they compare builds and machines
# where start-up times are too noisy to. Each program runs once under callgrind on a private Xvfb
# and session bus; callgrind writes its counts when the first QBackingStore::flush returns, that
# is when the first paint of the whole window, texts included, has reached the X server. The
# counts cover everything from exec: the dynamic linker, library constructors, then main. Rows:
#   dynamic linker          ld.so loading and relocating the libraries, before main
#   library constructors    static initialisers of the libraries, before main
#   QApplication            its constructor: platform plugin, X connection, accessibility bridge
#   LotteryApp              the constructor that builds the widgets
#   show                    QWidget::show of the window: polish, layout, native window
#   event loop to paint     from exec() to the end of the first flush
# and, wherever they happen (they are inside the rows above):
#   font database           Qt asking fontconfig for every installed font (FcInit, FcFontList)
#   font engines            loading one face at one size (FreeType, fontconfig's render settings)
#   fallback lists          asking fontconfig for the families that stand in for missing glyphs
#   text shaping            HarfBuzz shaping the texts laid out before the paint (hb_shape_full)
# Then each program runs RUNS times on its own, and 3 s after start (idle: the window is painted
# and waits for the user) the median of: private dirty memory, split into heap, anonymous memory
# (thread stacks, malloc arenas) and the libraries with the most, and the number of threads with
# their names. With several programs, the columns are the programs in order.
# KEEP_BENCH=1 keeps the callgrind files and prints where they are.
# Needs (Debian): valgrind xvfb x11-utils dbus.
set -euo pipefail
cd "$(dirname "$0")/.."

runs=3
. bench/run-count.sh
[ $# -gt 0 ] || set -- build/src/app/lottery
programs=()
for program in "$@"; do
    program=$(realpath "$program")
    [ -x "$program" ] || { echo "no program at $program: run ./build.sh build first" >&2; exit 2; }
    programs+=("$program")
done

. bench/private-desktop.sh

# Inclusive instruction counts of every function in the first dump: "count<TAB>function".
count_to_first_paint() {
    local program=$1 out=$2
    valgrind --tool=callgrind --dump-after='QBackingStore::flush*' \
        --callgrind-out-file="$out.%p" "$program" >"$out.log" 2>&1 &
    child=$!
    local dump=''
    for _ in $(seq 1200); do
        dump=$(ls "$out".*.1 2>/dev/null | head -1) || true
        [ -n "$dump" ] && grep -q '^totals:' "$dump" && break
        dump=''
        sleep 0.1
    done
    kill "$child" 2>/dev/null || true
    wait "$child" 2>/dev/null || true
    [ -n "$dump" ] || { echo "$program: no first paint within 120 s" >&2; cat "$out.log" >&2; exit 1; }
    callgrind_annotate --inclusive=yes --threshold=100 "$dump" 2>/dev/null |
        sed -nE 's/^ *([0-9,]+) \([^)]*\) +[^:]*:(.*) \[.*\]$/\1\t\2/p' |
        awk -F'\t' -v OFS='\t' '{gsub(/,/, "", $1); print}' >"$out.tsv"
    printf '%s\t%s\n' "$(sed -n 's/^totals: //p' "$dump")" TOTAL >>"$out.tsv"
    grep -q $'\tQPushButton::paintEvent(QPaintEvent\\*)$' "$out.tsv" ||
        { echo "$program: the first flush came before the texts were painted" >&2; exit 1; }
}

# Private dirty memory in KiB by kind, and the threads, of a running process.
idle_figures() {
    local pid=$1
    awk '/^[0-9a-f]+-[0-9a-f]+ / {name = NF >= 6 ? $6 : "anonymous"; sub(/.*\//, "", name)}
         /^Private_Dirty:/ {kib[name] += $2; total += $2}
         END {
             printf "private_dirty\t%d\n", total
             for (n in kib) printf "dirty %s\t%d\n", n, kib[n]
         }' "/proc/$pid/smaps"
    printf 'threads\t%d\n' "$(ls "/proc/$pid/task" | wc -l)"
    printf 'thread names\t%s\n' "$(cat /proc/"$pid"/task/*/comm | sort | uniq -c |
        awk '{c = $1; $1 = ""; sub(/^ /, ""); printf "%s%s%s", sep, $0, (c > 1 ? " x" c : ""); sep = ", "}')"
}

# The median of the numbers on stdin.
median() { sort -n | awk '{v[++n] = $1} END {if (n % 2) print v[(n + 1) / 2]; else print int((v[n / 2] + v[n / 2 + 1]) / 2)}'; }

index=0
for program in "${programs[@]}"; do
    index=$((index + 1))
    count_to_first_paint "$program" "$work/p$index"
    for run in $(seq "$runs"); do
        "$program" >/dev/null 2>&1 &
        child=$!
        sleep 3
        idle_figures "$child" >"$work/p$index.idle$run"
        kill "$child" 2>/dev/null || true
        wait "$child" 2>/dev/null || true
    done
done

# One row: a label, then the figure of each program.
row() {
    local label=$1 kind=$2 key=$3 index value
    printf '%-44s' "$label"
    for index in $(seq ${#programs[@]}); do
        case $kind in
        instructions)
            value=$(awk -F'\t' -v key="$key" '$2 == key {print $1; exit}' "$work/p$index.tsv")
            printf ' %10s' "$(awk -v v="${value:-0}" 'BEGIN {printf "%.1f M", v / 1e6}')"
            ;;
        idle)
            value=$(cat "$work/p$index".idle* | awk -F'\t' -v key="$key" '$1 == key {print $2}' | median)
            printf ' %10s' "${value:-0}"
            ;;
        esac
    done
    echo
}

qt_version=$(dpkg-query -W -f='${Version}\n' 'libqt6core6*' 2>/dev/null | grep -m 1 . || echo unknown)
echo "# $(nproc) CPUs, load $(cut -d' ' -f1-3 /proc/loadavg); Qt $qt_version; $runs runs for the idle figures"
for index in $(seq ${#programs[@]}); do echo "# column $index: ${programs[index - 1]}"; done
echo "instructions, exec -> first paint"
row '  total' instructions TOTAL
row '  dynamic linker (before main)' instructions _dl_start
row '  library constructors (before main)' instructions _dl_init
row '  main' instructions main
row '    QApplication constructor' instructions 'QApplication::QApplication(int&, char**, int)'
row '    LotteryApp constructor' instructions "$(awk -F'\t' '$2 ~ /^LotteryApp::LotteryApp\(/ {print $2; exit}' "$work/p1.tsv")"
row '    show' instructions 'QWidget::setVisible(bool)'
row '    event loop to first paint' instructions 'QCoreApplication::exec()'
echo "  of these, wherever they happen"
row '    font database (fontconfig)' instructions 'QFontconfigDatabase::populateFontDatabase()'
row '      FcInit (configuration files)' instructions FcInit
row '    font engines' instructions 'QFontDatabasePrivate::loadEngine(int, QFontDef const&, QtFontFamily*, QtFontFoundry*, QtFontStyle*, QtFontSize*)'
row '    fallback lists (FcFontSort)' instructions 'QFontconfigDatabase::fallbacksForFamily(QString const&, QFont::Style, QFont::StyleHint, QChar::Script) const'
row '    FcFontMatch' instructions FcFontMatch
row '    text shaping (HarfBuzz)' instructions hb_shape_full
echo "memory 3 s after start, private dirty KiB (median)"
row '  total' idle private_dirty
row '  heap' idle 'dirty [heap]'
row '  anonymous (stacks, malloc arenas)' idle 'dirty anonymous'
for library in $(cat "$work"/p*.idle* | awk -F'\t' '$1 ~ /^dirty lib/ {sub(/^dirty /, "", $1); s[$1] += $2}
        END {for (l in s) print s[l], l}' | sort -rn | head -6 | cut -d' ' -f2); do
    row "  $library" idle "dirty $library"
done
row 'threads' idle threads
for index in $(seq ${#programs[@]}); do
    echo "  column $index: $(cut -f2 "$work/p$index.idle1" | sed -n '$p')"
done
