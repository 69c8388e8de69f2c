#!/bin/sh
# Runs COMMAND with SOURCE_DATE_EPOCH set to the time in DATE_FILE (see source-date.sh); the
# linker writes it as the program's time stamp.
#   with-source-date.sh DATE_FILE COMMAND [ARG...]
set -eu
SOURCE_DATE_EPOCH=$(cat "$1")
export SOURCE_DATE_EPOCH
shift
exec "$@"
