#!/usr/bin/env bash
# unit-test.sh ROOT
#
# The service bench's unit as installed, checked by "systemd-analyze verify"
# in the scratch root (which gets this machine's own units, so the unit's
# dependencies resolve) and read for what it must hold: the program in
# watch mode with JSON, the system user in the group the udev rule gives the
# gauges to, the sandbox that still lets it reach hidraw nodes.
set -uo pipefail
root=$1
unit=/usr/lib/systemd/system/ovgauge-watch.service
rule="$root/usr/lib/udev/rules.d/70-orvane-gauge.rules"
failures=0
fail() { echo "FAIL: $*"; failures=1; }

# systemd-analyze reports unknown keys and bad values as messages, not always
# in its exit status: any output is a failure.
cp -rn /usr/lib/systemd/system/. "$root/usr/lib/systemd/system/" 2>/dev/null
output=$(MANPATH="$root/usr/share/man" systemd-analyze verify --root="$root" "$unit" 2>&1)
status=$?
if [ "$status" -ne 0 ] || [ -n "$output" ]; then
  fail "systemd-analyze verify (status $status): $output"
fi

group=$(sed -n 's/.*GROUP="\([^"]*\)".*/\1/p' "$rule")
[ -n "$group" ] || fail "the udev rule sets no group"
required=(
  "ExecStart=/usr/bin/ovgauge watch --json"
  "User=$group"
  "Group=$group"
  "DeviceAllow=char-hidraw rw"
  "ProtectSystem=strict"
  "PrivateTmp=yes"
  "NoNewPrivileges=yes"
)
for line in "${required[@]}"; do
  grep -qxF "$line" "$root$unit" || fail "the unit lacks '$line'"
done
# Hidden /dev or no network namespace of its own would cut the watch off from
# the gauges plugged in later and from udev's announcements of them.
for line in PrivateDevices=yes PrivateNetwork=yes; do
  grep -qxF "$line" "$root$unit" && fail "the unit has '$line'"
done
# The sandbox's exposure as systemd rates it, from the unit file alone; the
# systemd guest of the VM stage shows the service living with it.
exposure=$(systemd-analyze security --offline=yes --root="$root" "$unit" 2>&1 |
           sed -n 's/^→ Overall exposure level for [^:]*: \([0-9.]*\) .*/\1/p')
if [ -z "$exposure" ]; then
  fail "systemd-analyze security gave no exposure level"
elif ! awk -v e="$exposure" 'BEGIN { exit !(e <= 2.0) }'; then
  fail "exposure level $exposure, more than 2.0: $(systemd-analyze security --offline=yes --root="$root" "$unit" 2>&1 | grep '✗')"
fi

# Installed disabled: nothing in the package enables it.
[ ! -e "$root/etc/systemd" ] || fail "the package ships files under /etc/systemd"

[ "$failures" -eq 0 ] && echo "$unit: verified, runs as $group with the hidraw sandbox, exposure $exposure"
exit "$failures"
