#!/usr/bin/env bash
# with-logind-standin.sh COMMAND...
#
# Runs COMMAND with DBUS_SYSTEM_BUS_ADDRESS pointing at a private bus on
# which logind-standin.py answers for logind; both go when it ends.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
bus_pid=
standin_pid=
cleanup() {
  [ -z "$standin_pid" ] || kill "$standin_pid" 2>/dev/null || true
  [ -z "$bus_pid" ] || kill "$bus_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

mkfifo "$work/address" "$work/ready"
dbus-daemon --config-file="$here/bus.conf" --nofork --print-address=3 3>"$work/address" &
bus_pid=$!
read -r address <"$work/address"
# The Debian python with its D-Bus and GLib bindings, whatever python is
# first on the path.
/usr/bin/python3 "$here/logind-standin.py" "$address" >"$work/ready" &
standin_pid=$!
read -r line <"$work/ready"
[ "$line" = ready ] || { echo "the logind stand-in did not start" >&2; exit 1; }

status=0
DBUS_SYSTEM_BUS_ADDRESS=$address "$@" || status=$?
exit "$status"
