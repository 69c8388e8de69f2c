#!/usr/bin/env bash
# With no X11 display and no Wayland compositor to reach, the program must say so in one plain
# line on standard error and end with status 1, not abort with Qt's advice to reinstall it.
set -uo pipefail
program=$1

message=$(env -i "$program" 2>&1 >/dev/null)
status=$?
echo "status $status, standard error: $message"

[ "$status" -eq 1 ] || { echo "expected status 1"; exit 1; }
[ "$(printf '%s\n' "$message" | wc -l)" -eq 1 ] || { echo "expected one line"; exit 1; }
[[ $message == *"needs a graphical desktop"* ]] || { echo "expected the reason"; exit 1; }
