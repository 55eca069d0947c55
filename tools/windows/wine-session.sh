#!/usr/bin/env bash
# Runs COMMAND with one Wine session of PREFIX kept up throughout, for runs of many Windows
# programs such as the test suite.
#   wine-session.sh PREFIX COMMAND [ARGUMENTS...]
# The first Wine process of a session starts Wine's own (services, devices), which inherit its
# standard handles and stay until a few seconds after the session's last program ends. Started by
# a test, they held its output pipe open, so ctest waited seconds for every test that found no
# session up; on two cores that was most of the suite's time. Here a program of our own that only
# waits holds the session open, its handles on /dev/null, until COMMAND ends.
set -euo pipefail
prefix=$1
shift
here=$(dirname "${BASH_SOURCE[0]}")
"$here/wine-run.sh" "$prefix"

fifo=$(mktemp -u)
mkfifo "$fifo"
# cmd reads its commands from the fifo: it ends when our end of it closes, however we end.
"$here/wine-run.sh" "$prefix" cmd <"$fifo" >/dev/null 2>&1 &
keeper=$!
exec 8>"$fifo"
rm -f "$fifo"
# Nothing else may hold our end: a Wine process started with it would keep the session up.
"$here/wine-run.sh" "$prefix" cmd /c exit </dev/null >/dev/null 2>&1 8>&-

status=0
"$@" 8>&- || status=$?
exec 8>&-
wait "$keeper" || true
WINEPREFIX=$prefix wineserver -w 2>/dev/null || true
exit $status
