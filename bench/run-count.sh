# Sourced by the benchmarks first: reads the option -n RUNS into $runs (the script sets its
# default before) and leaves the arguments after the options in "$@". Any other option prints
# the script's opening comment, which is its usage, and ends it.
while getopts 'n:' option; do
    case $option in
    n) runs=$OPTARG ;;
    *) sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//' >&2; exit 2 ;;
    esac
done
shift $((OPTIND - 1))
