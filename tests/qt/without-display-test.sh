#!/usr/bin/env bash
# ovgauge-gui where no display can be had: it says so in its own words and
# ends with status 1, never with Qt's abort (status 134, "Reinstalling the
# application may fix this problem").
# Usage: without-display-test.sh PROGRAM CASE
#   none                 neither DISPLAY nor WAYLAND_DISPLAY is set
#   x11-unreachable      DISPLAY names an X server that is not there
#   wayland-unreachable  only WAYLAND_DISPLAY is set, to a socket that is not there
set -uo pipefail
program=$1
runtime=$(mktemp -d)
trap 'rm -rf "$runtime"' EXIT
# No other display of the session may leak in; XDG_RUNTIME_DIR holds no socket.
base=(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u XDG_SESSION_TYPE XDG_RUNTIME_DIR="$runtime")
case $2 in
  none) run=("${base[@]}" "$program"); expect='no display to open the window on \(neither DISPLAY nor WAYLAND_DISPLAY is set\)' ;;
  x11-unreachable) run=("${base[@]}" DISPLAY=:99 "$program"); expect='cannot open the window on the display \(DISPLAY=:99\)' ;;
  wayland-unreachable)
    run=("${base[@]}" WAYLAND_DISPLAY=ovg-no-such-socket "$program")
    expect='cannot open the window on the display \(WAYLAND_DISPLAY=ovg-no-such-socket, QT_QPA_PLATFORM=wayland;xcb\)' ;;
  *) echo "unknown case $2" >&2; exit 2 ;;
esac
output=$(timeout 30 "${run[@]}" 2>&1 </dev/null)
status=$?
printf '%s\n' "$output"
fail=0
[ "$status" -eq 1 ] || { echo "FAIL: exit status $status, expected 1"; fail=1; }
grep -Eq "^ovgauge-gui: $expect" <<<"$output" || { echo "FAIL: no message matching: $expect"; fail=1; }
grep -q 'ovgauge update' <<<"$output" || { echo "FAIL: the command-line updater is not offered"; fail=1; }
if grep -q 'Reinstalling' <<<"$output"; then echo "FAIL: Qt's own abort message"; fail=1; fi
exit $fail
