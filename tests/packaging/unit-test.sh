#!/usr/bin/env bash
# unit-test.sh ROOT BIOS_IMAGE FLASH_IMAGE BLOCK_MS
#
# The service bench's unit as installed, checked by "systemd-analyze verify"
# in the scratch root (which gets this machine's own units, so the unit's
# dependencies resolve) and read for what it must hold: the program in
# watch mode (its results are the journal's structured entries), the system
# user in the group the udev rule gives the gauges to, the sandbox that still lets it reach hidraw nodes, a stop that
# lets the updates in progress end (one SIGTERM to the program, a time-out
# longer than a full update of the carried images), and the polkit rule that
# lets the service's group take logind's inhibitor lock.
set -uo pipefail
root=$1 bios=$2 flash=$3 block_ms=$4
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
  "ExecStart=/usr/bin/ovgauge watch"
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
# The stop: SIGTERM alone lets the runs end whole; a second signal (SIGINT
# after it, or to every process of the group) would cut them short. The
# time-out must outlast a full update, every block of both images at the
# build's bound per block, and the 10 s wait for the gauge's restart; and it
# must end, or a stuck gauge would hold up a shutdown for ever.
for line in KillMode=mixed KillSignal=SIGTERM; do
  grep -qxF "$line" "$root$unit" || fail "the unit lacks '$line'"
done
grep -q '^FinalKillSignal=\|^SendSIGHUP=yes\|^RestartKillSignal=' "$root$unit" && fail "the unit sends another signal on stop"
timeout=$(sed -n 's/^TimeoutStopSec=\([0-9]*\)$/\1/p' "$root$unit")
blocks=$(( ($(stat -c %s "$bios") + 511) / 512 + ($(stat -c %s "$flash") + 527) / 528 ))
if [ -z "$timeout" ]; then
  fail "the unit has no stop time-out in seconds"
elif [ "$timeout" -le $(( (blocks * block_ms + 999) / 1000 + 10 )) ]; then
  fail "TimeoutStopSec=$timeout does not outlast $blocks blocks at $block_ms ms and the restart's 10 s"
fi

# The service's user takes logind's lock outside any session: polkit must
# say yes to its group for both blocking inhibitors, and to nothing else.
polkit_rule="$root/usr/share/polkit-1/rules.d/60-ovgauge-inhibit.rules"
if [ ! -f "$polkit_rule" ]; then
  fail "no polkit rule at ${polkit_rule#"$root"}"
else
  grep -qF "subject.isInGroup(\"$group\")" "$polkit_rule" || fail "the polkit rule does not name the group $group"
  actions=$(grep -o '"org\.[a-z0-9.-]*"' "$polkit_rule" | sort -u | tr '\n' ' ')
  [ "$actions" = '"org.freedesktop.login1.inhibit-block-shutdown" "org.freedesktop.login1.inhibit-block-sleep" ' ] \
    || fail "the polkit rule grants other actions than the two blocking inhibitors: $actions"
fi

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

[ "$failures" -eq 0 ] && echo "$unit: verified, runs as $group with the hidraw sandbox, exposure $exposure, stops within ${timeout} s"
exit "$failures"
