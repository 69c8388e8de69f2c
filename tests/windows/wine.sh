#!/usr/bin/env bash
# Runs the build's Windows programs under wine, in the prefix that WINEPREFIX names, quietly and
# without the installers wine offers for .NET and HTML, or the menu entries it would write.
#   wine.sh start              makes the prefix if need be, and starts a wineserver that stays
#   wine.sh stop               ends that wineserver and every program left in the prefix, and
#                              removes the folder of its socket
#   wine.sh PROGRAM [ARG...]   runs PROGRAM
#   wine.sh alone PROGRAM [ARG...]
#                              runs PROGRAM with a wineserver of its own, which ends with it
# Without a wineserver started first, every program starts its own, and whoever waits for the
# program's output waits on for the helper processes that the server leaves behind. The server
# and its helpers get no standard streams of their caller, so nobody waits for them to close.
set -euo pipefail
: "${WINEPREFIX:?WINEPREFIX names the prefix to use}"
export WINEPREFIX WINEDEBUG=-all WINEDLLOVERRIDES='mscoree,mshtml=;winemenubuilder.exe=d'
# Debian 13's wine 10 aborts whenever TMPDIR is set; the wineserver keeps its socket in a
# folder of /tmp of its own then, which the prefix names and stop removes.
unset TMPDIR

case ${1:?a program, start or stop} in
start)
    mkdir -p "$WINEPREFIX"
    # What wine says goes to a file, which nobody waits on to close. A start on a busy machine
    # once failed without a word, and never again in hundreds of tries: a failed start is told
    # with what wine said, and tried again from nothing.
    log=$WINEPREFIX/start.log
    for try in 1 2 3; do
        # A test run that was interrupted leaves its server running for five minutes, and a
        # second server for the prefix would not start: begin with none.
        "$0" stop
        status=0
        { wineserver --persistent=300 && wine cmd /c exit; } </dev/null >"$log" 2>&1 || status=$?
        [ "$status" -eq 0 ] && exit 0
        echo "wine.sh: wine did not start in $WINEPREFIX (try $try, status $status):" >&2
        cat "$log" >&2
    done
    exit 1
    ;;
stop)
    # Fails where no wineserver runs, which changes nothing here.
    wineserver --kill || true
    wineserver --wait
    folder=$(cat "$WINEPREFIX/wineserver" 2>/dev/null || true)
    if [[ $folder =~ ^wine-[A-Za-z0-9]{6}$ ]]; then
        rm -rf "/tmp/$folder"
    fi
    ;;
alone)
    shift
    "$0" start
    status=0
    wine "$@" || status=$?
    "$0" stop
    exit "$status"
    ;;
*)
    exec wine "$@"
    ;;
esac
