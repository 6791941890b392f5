#!/bin/sh
# Runs a Windows program under Wine for CTest (the cross build's emulator).
#
# Wine's output goes to a file that is shown as it grows, not straight to
# CTest's pipe: the first program in a prefix starts the prefix's system
# processes (services, device hosts, the desktop), which inherit its
# standard output and live until the last program in the prefix has ended.
# Given the pipe, they would keep CTest waiting on this test until every
# other test in the prefix was done, and count that wait against its time
# limit. The exit status is the program's.
log=$(mktemp "${TMPDIR:-/tmp}/ovg-wine.XXXXXX") || exit 1
wine "$@" >"$log" 2>&1 &
pid=$!
trap 'kill "$pid" 2>/dev/null; rm -f "$log"; exit 143' TERM INT HUP
tail -n +1 -s 0.1 -f --pid="$pid" "$log"
wait "$pid"
status=$?
rm -f "$log"
exit "$status"
