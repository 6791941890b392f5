# The systemd guest's scenarios (run-systemd-guest.sh), in the order an
# administrator lives them: the built packages installed with apt, the
# service bench enabled, a gauge updated as the journal shows it, the service
# stopped during an update, a unit changed with "systemctl edit", an upgrade
# to a newer package and the purge; then the power cut, which ends the
# guest. Each builds on the ones before it. OVG_DEBS holds the packages,
# OVG_DEBS/newer the same at a higher version.

sd_rule=/usr/lib/udev/rules.d/70-orvane-gauge.rules
sd_unit=ovgauge-watch.service

# The service bench's records of a gauge: its structured entries in the
# journal, found by their field, one line each (the result line).
records_of() { journalctl -u "$sd_unit" "OVGAUGE_SERIAL=$1" -o cat --no-pager; }
records_for() {
  local records
  mapfile -t records < <(records_of "$1")
  [ "${#records[@]}" -ge "${2:-1}" ]
}
# follow_journal SECONDS N ERE ARGS...: until N lines of the journal's
# entries that ARGS select (their messages, as "journalctl -o cat" shows
# them, the entries already there included) match ERE. One journalctl
# follows the journal and wakes as entries come: a look every 0.4 s started
# one each time, and each took the emulated processor some tenths of a
# second, for as long as a gauge's update.
follow_journal() {
  local deadline=$((SECONDS + $1)) want=$2 ere=$3 seen=0 follow pid line
  shift 3
  exec {follow}< <(exec journalctl -f -n all "$@" -o cat --no-pager)
  pid=$!
  while [ "$seen" -lt "$want" ] && [ "$SECONDS" -lt "$deadline" ]; do
    IFS= read -r -t $((deadline - SECONDS)) -u "$follow" line || break
    [[ $line =~ $ere ]] && seen=$((seen + 1))
  done
  kill "$pid" 2>/dev/null
  exec {follow}<&-
  [ "$seen" -ge "$want" ]
}
# await_records SECONDS SERIAL N: until the service has N records of SERIAL.
await_records() { follow_journal "$1" "$3" . -u "$sd_unit" "OVGAUGE_SERIAL=$2"; }
# last_entry SERIAL: the gauge's last entry (journalctl -o json) in $entry.
# entry_field FIELD: that entry's FIELD in $field; false when it has none.
# With the shell's own matching: a python started for each took a second
# or more of the emulated processor.
last_entry() { entry=$(journalctl -u "$sd_unit" "OVGAUGE_SERIAL=$1" -o json -n 1 --no-pager); }
entry_field() {
  field=
  [[ $entry =~ \"$1\"\ *:\ *\"(([^\"\\]|\\.)*)\" ]] || return 1
  field=${BASH_REMATCH[1]}
}
# last_record SERIAL: the gauge's last entry as "serial result written
# clock_set contrast_set message" (written images comma-separated, or -);
# an entry without one of the fields it always has is a failed check.
last_record() {
  local entry field line='' name written=-
  last_entry "$1"
  for name in OVGAUGE_SERIAL OVGAUGE_RESULT; do
    entry_field "$name" || fail "the entry of $1 has no $name: $entry" || return 1
    line+="$field "
  done
  ! entry_field OVGAUGE_WRITTEN || written=${field// /,}
  line+=$written
  for name in OVGAUGE_CLOCK_SET OVGAUGE_CONTRAST_SET OVGAUGE_MESSAGE; do
    entry_field "$name" || fail "the entry of $1 has no $name: $entry" || return 1
    line+=" $field"
  done
  echo "$line"
}
service_journal() { journalctl -u "$sd_unit" -o short-monotonic --no-pager | tail -n 40; }
main_pid() { systemctl show -p MainPID --value "$sd_unit"; }
# Processes still running an ovgauge program, the deleted file of an older
# package included: "PID path" lines.
# One find for all (a readlink per process took seconds of the emulated
# processor); a process that ends while find looks is no failure.
ovgauge_processes() {
  local exe
  while IFS= read -r exe; do
    exe=${exe#/proc/}
    echo "${exe/\/exe /' '}"
  done < <(find /proc/[0-9]*/exe -maxdepth 0 \( -lname '*/ovgauge' -o -lname '*/ovgauge (deleted)' \
             -o -lname '*/ovgauge-gui' -o -lname '*/ovgauge-gui (deleted)' \) -printf '%p %l\n' 2>/dev/null || :)
}

# A virtual gauge has no USB device above its HID device: the installed
# rule's match on the USB attributes becomes a match on the HID device's name
# (0003:VVVV:PPPP.N), in udev's runtime folder where it overrides the
# installed one by its name; what the rule does is kept as it is.
uhid_rule_on() {
  mkdir -p /run/udev/rules.d
  sed -E '/^SUBSYSTEM/{s/ATTRS\{idVendor\}=="([0-9a-f]{4})", ATTRS\{idProduct\}=="([0-9a-f]{4})"/KERNELS=="0003:\U\1:\2\E.*"/}' \
    "$sd_rule" >/run/udev/rules.d/70-orvane-gauge.rules
  grep -q '^SUBSYSTEM=="hidraw", KERNELS=="0003:' /run/udev/rules.d/70-orvane-gauge.rules ||
    fail "the rule's USB match is not in the form this scenario rewrites"
  udevadm control --reload
}
uhid_rule_off() {
  unplug_all
  rm -f /run/udev/rules.d/70-orvane-gauge.rules
  udevadm control --reload
}
# updated_by_service NAME SERIAL: plugs a gauge, waits for the service's
# record of it in the journal and checks the record, the node's owner and
# what the gauge holds.
updated_by_service() {
  local before
  before=$(records_of "$2" | grep -c . || true)
  plug "$1" "serial $2"
  local node
  node=$(ls /dev/hidraw*)
  node_for_group() { [ "$(stat -c '%U %G %a' "$node")" = "root ovgauge 660" ]; }
  wait_until 10 node_for_group || fail "the rule did not apply to $node: $(stat -c '%U %G %a' "$node")"
  await_records 90 "$2" $((before + 1)) || { service_journal; fail "no record of $2 in the journal"; }
  last_record "$2" | tee "$work/result"
  grep -qx "$2 updated bios,database yes 20 OK" "$work/result" || fail "the record of $2 is not a full update: $(cat "$work/result")"
  unplug "$1"
  holds_carried "$1"
  closed_last "$1"
}

scenario_systemd_install() {
  systemd-analyze || true
  systemctl is-system-running || true
  ls -l "$OVG_DEBS"
  # dpkg itself rather than apt: apt hands dpkg the same packages (the same
  # maintainer scripts and triggers), and with no network here it could only
  # install what dpkg accepts, every dependency present; reading the
  # machine's package lists cost apt about 20 s of the emulated processor
  # each time.
  dpkg -i "$OVG_DEBS"/*.deb
  dpkg -l 'ovgauge*' | grep '^ii'
  dpkg-query -W -f '${Status}\n' ovgauge | grep -qx 'install ok installed' || fail "ovgauge is not installed"
  getent passwd ovgauge || fail "the package made no system user ovgauge"
  [ -f "$sd_rule" ] || fail "no udev rule installed"
  [ "$(systemctl is-enabled "$sd_unit")" = disabled ] || fail "the service is $(systemctl is-enabled "$sd_unit") after the installation"
  ! systemctl -q is-active "$sd_unit" || fail "the service runs before it is enabled"
}

scenario_systemd_enable() {
  systemctl enable --now "$sd_unit"
  wait_until 30 systemctl -q is-active "$sd_unit" || fail "the service did not start: $(systemctl status "$sd_unit")"
  follow_journal 30 1 '^Watching for gauges' -u "$sd_unit" || fail "the service does not say it watches"
  local pid
  pid=$(main_pid)
  ps -o user=,group=,args= -p "$pid"
  [ "$(ps -o user= -p "$pid")" = ovgauge ] || fail "the service runs as $(ps -o user= -p "$pid")"
  [ -L /etc/systemd/system/multi-user.target.wants/$sd_unit ] || fail "enable made no link"
  systemd-analyze security "$sd_unit" | tail -n 1
}

scenario_systemd_update() {
  trap uhid_rule_off EXIT
  uhid_rule_on
  updated_by_service a OVG-VM-0101
  # The gauge's return after its restart is no new record.
  systemctl -q is-active "$sd_unit" || fail "the service ended"
}

# message_id KIND: the MESSAGE_ID of a kind of result (Updated, Failed, ...)
# as ServiceRecord.h gives it.
message_id() {
  sed -n "/case ResultKind::$1:/{n;s/.*\"\([0-9a-f]*\)\".*/\1/p;}" "$OVG_SOURCE/record/ServiceRecord.h"
}
# check_entries FILE SERIAL MESSAGE_ID PRIORITY RESULT WRITTEN MESSAGE:
# FILE (journalctl -o json) holds SERIAL's entry with these values and the
# fields every record carries.
check_entries() {
  python3 - "$@" <<'PY'
import json, re, sys
path, serial, message_id, priority, result, written, message = sys.argv[1:]
entries = [json.loads(line) for line in open(path)]
mine = [e for e in entries if e.get("OVGAUGE_SERIAL") == serial]
if len(mine) != 1:
    sys.exit(f"{len(mine)} entries of {serial} among {len(entries)}")
e = mine[0]
print("\n".join(f"  {k}={v}" for k, v in sorted(e.items()) if k.startswith(("OVGAUGE_", "MESSAGE", "PRIORITY", "_HOSTNAME"))))
want = {"MESSAGE_ID": message_id, "PRIORITY": priority, "OVGAUGE_RESULT": result, "OVGAUGE_COMMAND": "update",
        "OVGAUGE_MESSAGE": message, "OVGAUGE_RECORD_FORMAT": "1"}
if written != "-":
    want["OVGAUGE_WRITTEN"] = written
wrong = [f"{k}={e.get(k)!r}, not {v!r}" for k, v in want.items() if e.get(k) != v]
if written == "-" and "OVGAUGE_WRITTEN" in e:
    wrong.append(f"OVGAUGE_WRITTEN={e['OVGAUGE_WRITTEN']!r} though nothing was written")
if not e.get("MESSAGE", "").startswith(serial + ": " + message):
    wrong.append(f"MESSAGE={e.get('MESSAGE')!r}")
if not re.fullmatch(r"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d\d:\d\d", e.get("OVGAUGE_TIME", "")):
    wrong.append(f"OVGAUGE_TIME={e.get('OVGAUGE_TIME')!r}")
if not e.get("OVGAUGE_VERSION", "").startswith("ovgauge Orvane-Gauge Update v"):
    wrong.append(f"OVGAUGE_VERSION={e.get('OVGAUGE_VERSION')!r}")
# A failed run leaves the versions after it unknown: left out of the entry.
after = ("OVGAUGE_BIOS_AFTER", "OVGAUGE_DATABASE_AFTER")
for field in ("OVGAUGE_BOOTLOADER", "OVGAUGE_BIOS_BEFORE", "OVGAUGE_DATABASE_BEFORE", "OVGAUGE_CLOCK_SET",
              "OVGAUGE_CONTRAST_SET", "OVGAUGE_SECONDS", "_HOSTNAME") + (() if result == "failed" else after):
    if not e.get(field):
        wrong.append(f"no {field}")
if result == "failed":
    wrong += [f"{field}={e[field]!r} though the versions after a failed run are unknown" for field in after if field in e]
for field in ("OVGAUGE_BIOS_SHA256", "OVGAUGE_DATABASE_SHA256"):
    if field in e and not re.fullmatch(r"[0-9a-f]{64}", e[field]):
        wrong.append(f"{field}={e[field]!r}")
if wrong:
    sys.exit(f"the entry of {serial}: " + "; ".join(wrong))
PY
}

# The service's records as an administrator finds them: each gauge one
# entry, found by its fields (journalctl -u ovgauge-watch OVGAUGE_RESULT=...)
# and by its kind's MESSAGE_ID, with the catalog's explanation beside it
# (journalctl -x), and its result line once in what the service printed. A
# gauge that refuses its first block gives an error entry; the service is
# started again afterwards, as a watch that saw a gauge fail ends with
# status 1, which the stop scenario would take for its own. Follows
# systemd_update (OVG-VM-0101).
scenario_systemd_journal() {
  trap 'uhid_rule_off; systemctl restart "$sd_unit"' EXIT
  local updated failed
  updated=$(message_id Updated)
  failed=$(message_id Failed)
  echo "MESSAGE_IDs: updated $updated, failed $failed"
  [ "${#updated}" -eq 32 ] && [ "${#failed}" -eq 32 ] || fail "no MESSAGE_ID in ServiceRecord.h"
  journalctl -u "$sd_unit" OVGAUGE_RESULT=updated -o json --no-pager >"$work/updated.json"
  check_entries "$work/updated.json" OVG-VM-0101 "$updated" 6 updated "bios database" OK
  journalctl -u "$sd_unit" MESSAGE_ID="$updated" -o json --no-pager >"$work/by-id.json"
  check_entries "$work/by-id.json" OVG-VM-0101 "$updated" 6 updated "bios database" OK
  # What "journalctl -u ovgauge-watch" shows: the gauge's steps, and its
  # result line once (the entry's MESSAGE), no JSON.
  journalctl -u "$sd_unit" -o cat --no-pager >"$work/shown"
  grep 'OVG-VM-0101' "$work/shown" | tail -n 4
  [ "$(grep -c '^OVG-VM-0101: OK' "$work/shown")" -eq 1 ] || fail "the result line of OVG-VM-0101 is not shown once"
  ! grep -q '^{' "$work/shown" || fail "JSON lines in the journal beside the entries"

  uhid_rule_on
  plug a "serial OVG-VM-0105; refuse 4 1 0x4400"
  await_records 90 OVG-VM-0105 1 || { service_journal; fail "no record of OVG-VM-0105"; }
  journalctl -u "$sd_unit" -p err OVGAUGE_RESULT=failed -o json --no-pager >"$work/failed.json"
  check_entries "$work/failed.json" OVG-VM-0105 "$failed" 3 failed - "Biosflash Program Error"
  # The catalog's text comes with the short output (not with -o cat).
  journalctl -u "$sd_unit" OVGAUGE_SERIAL=OVG-VM-0105 -x --no-pager >"$work/explained"
  prefixed catalog "$work/explained"
  contains "$work/explained" "Gauge OVG-VM-0105 failed: Biosflash Program Error" ||
    fail "journalctl -x shows no explanation of the failed gauge's entry"
  # ovgauge reads the same records back from the local journal.
  "$ovgauge" history --serial OVG-VM-0105 --json >"$work/history" || fail "history of the local journal failed"
  prefixed history "$work/history"
  contains "$work/history" '"result": "failed"' || fail "history shows no failed record of OVG-VM-0105"
  "$ovgauge" history --serial OVG-VM-0101 >"$work/history-updated" || fail "history --serial OVG-VM-0101 failed"
  contains "$work/history-updated" updated || fail "history shows no update of OVG-VM-0101: $(cat "$work/history-updated")"
  unplug a
}

# "systemctl stop" while the service writes a gauge: the stop request comes
# as the gauge's BIOS begins, the run goes on to its closing command, and the
# service ends cleanly. It is started again for the scenarios after it.
scenario_systemd_stop() {
  trap 'uhid_rule_off; systemctl start "$sd_unit"' EXIT
  uhid_rule_on
  : >"$work/a.log"
  ( timeout 90 tail -n +1 -f "$work/a.log" | grep -q -m1 ' set 2 ok 4 2 ' &&
      read -r stopped _ </proc/uptime && echo "$stopped" >"$work/stopped" &&
      systemctl stop "$sd_unit" && read -r done _ </proc/uptime && echo "$done" >"$work/stop-done" ) &
  local stopper=$!
  plug a "serial OVG-VM-0102"
  wait "$stopper" || fail "the update did not begin, or systemctl stop failed"
  echo "stop request at $(cat "$work/stopped") s, the service ended at $(cat "$work/stop-done") s"
  systemctl show -p Result -p ExecMainStatus -p ExecMainCode "$sd_unit"
  [ "$(systemctl show -p Result --value "$sd_unit")" = success ] ||
    fail "the service ended with $(systemctl show -p Result --value "$sd_unit")"
  records_for OVG-VM-0102 || fail "no record of the gauge in the journal"
  last_record OVG-VM-0102 | tee "$work/result"
  grep -qx "OVG-VM-0102 updated bios,database yes 20 OK" "$work/result" || fail "the stopped run did not end whole"
  awk -v s="$(cat "$work/stopped")" '/ set 2 ok 1 5 / { exit !($1 > s) }' "$work/a.log" ||
    fail "the run had ended before the stop request"
  unplug a
  holds_carried a
  closed_last a
}

# An administrator's change to the unit, made with "systemctl edit": a --log
# file in the folder the unit gives the service. The sandbox still lets it
# write there and reach the gauges.
scenario_systemd_edited_unit() {
  trap 'uhid_rule_off; rm -rf /etc/systemd/system/'"$sd_unit"'.d; systemctl daemon-reload; systemctl restart "$sd_unit"' EXIT
  cat >"$work/editor" <<'EDITOR'
#!/bin/sh
printf '[Service]\nExecStart=\nExecStart=/usr/bin/ovgauge watch --json --log /var/log/ovgauge/bench.log\n' >"$1"
EDITOR
  chmod +x "$work/editor"
  # systemctl edit wants a terminal: script(1) gives it one.
  SYSTEMD_EDITOR=$work/editor script -qec "systemctl edit $sd_unit" /dev/null
  cat /etc/systemd/system/$sd_unit.d/override.conf
  systemctl restart "$sd_unit"
  wait_until 30 systemctl -q is-active "$sd_unit" || fail "the changed service did not start"
  uhid_rule_on
  updated_by_service a OVG-VM-0103
  # The run's record goes to the --log file as the run ends: here, as the
  # service stops. The file is made as it starts.
  [ -f /var/log/ovgauge/bench.log ] || fail "the service made no --log file"
  systemctl stop "$sd_unit"
  ls -l /var/log/ovgauge
  cat /var/log/ovgauge/bench.log
  [ -s /var/log/ovgauge/bench.log ] || fail "the service wrote no --log record"
  grep -q OVG-VM-0103 /var/log/ovgauge/bench.log || fail "the --log file lacks the gauge"
  # The administrator's --json adds nothing to the journal: the entries carry
  # its fields.
  ! journalctl -u "$sd_unit" -o cat --no-pager | grep -q '^{' || fail "JSON lines in the journal beside the entries"
  [ "$(stat -c %U /var/log/ovgauge/bench.log)" = ovgauge ] || fail "the --log file belongs to $(stat -c %U /var/log/ovgauge/bench.log)"
}

# Signed image files under the service, with the package's trust store: an
# image signed by a key installed there is written and its record names the
# key; signed by another key, the service does not start, its status and the
# journal say which file and why, and a gauge plugged then is not touched.
scenario_systemd_signed_images() {
  local store=/etc/ovgauge/keys images=/etc/ovgauge/images override=/etc/systemd/system/$sd_unit.d
  # shellcheck disable=SC2064  # the folders as they are now: the trap runs after the function
  trap "uhid_rule_off; rm -rf '$override' '$images' '$store'/*.pem; systemctl daemon-reload; systemctl reset-failed $sd_unit; systemctl restart $sd_unit" EXIT
  [ "$(stat -c '%U %G %a' "$store")" = "root root 755" ] || fail "the package's trust store is $(stat -c '%U %G %a' "$store")"
  openssl ecparam -name prime256v1 -genkey -noout -out "$work/vendor.key"
  openssl ecparam -name prime256v1 -genkey -noout -out "$work/other.key"
  openssl pkey -in "$work/vendor.key" -pubout -out "$store/vendor.pem"
  local fingerprint
  fingerprint=$(openssl pkey -pubin -in "$store/vendor.pem" -outform DER | sha256sum | cut -d' ' -f1)
  mkdir -p "$images" "$override"
  cp "$OVG_BIOS" "$images/BIOS.bin"
  openssl dgst -sha256 -sign "$work/vendor.key" -out "$images/BIOS.bin.sig" "$images/BIOS.bin"
  printf '[Service]\nExecStart=\nExecStart=/usr/bin/ovgauge watch --bios %s\n' "$images/BIOS.bin" >"$override/signed.conf"
  systemctl daemon-reload
  systemctl restart "$sd_unit"
  wait_until 30 systemctl -q is-active "$sd_unit" || fail "the service did not start: $(systemctl status "$sd_unit")"
  uhid_rule_on
  updated_by_service a OVG-VM-0107
  local entry field
  last_entry OVG-VM-0107
  entry_field OVGAUGE_BIOS_SIGNER || true
  [ "$field" = "$fingerprint" ] || fail "the record names the BIOS's signer '$field', not $fingerprint"

  openssl dgst -sha256 -sign "$work/other.key" -out "$images/BIOS.bin.sig" "$images/BIOS.bin"
  systemctl restart "$sd_unit" || true
  refused() { [ "$(systemctl is-failed "$sd_unit")" = failed ]; }
  wait_until 30 refused || fail "the service with an untrusted image is $(systemctl is-active "$sd_unit")"
  systemctl status "$sd_unit" --no-pager -n 5 >"$work/status" || true
  cat "$work/status"
  local line="ovgauge: BIOS image $images/BIOS.bin is not trusted: its signature $images/BIOS.bin.sig does not match"
  grep -qF "$line" "$work/status" || fail "the service's status does not say why it did not start"
  journalctl -u "$sd_unit" -o cat --no-pager | grep -qF "$line" || fail "the journal does not say why the service did not start"
  grep -q 'status=2' "$work/status" || fail "the service did not end with status 2"
  plug b "serial OVG-VM-0108"
  pause 5
  ! records_for OVG-VM-0108 || fail "a gauge was touched by the refused service"
  # The gauge's log notes every report it is asked for or given.
  ! grep -qE ' (get|set) [0-9]' "$work/b.log" || fail "the gauge got reports: $(grep -m3 -E ' (get|set) [0-9]' "$work/b.log")"
}

# Gauges as USB devices: a gadget on dummy_hcd's controller, enumerated by
# the kernel like a plugged gauge (usbhid, the USB device's IDs and serial
# number in its udev attributes). The package's rule applies as shipped. Two
# controllers, each with a bus of its own: two gauges on two ports.
usb_gadget_on() {
  modprobe dummy_hcd num=2
  modprobe usb_f_fs
  [ -d /sys/kernel/config/usb_gadget ] || mount -t configfs none /sys/kernel/config
  ls /sys/class/udc
}
# usb_node_checks NODE SERIAL: the node's USB device is the gauge, as the
# kernel enumerated it, and the package's rule gave the node to its group.
usb_node_checks() {
  udevadm info -a -n "$1" | grep -E 'ATTRS\{(idVendor|idProduct|serial)\}' | head -n 3 | tee "$work/attributes"
  grep -q "ATTRS{serial}==\"$2\"" "$work/attributes" || fail "the node's USB device has not the serial number $2"
  node_for_group() { [ "$(stat -c '%U %G %a' "$1")" = "root ovgauge 660" ]; }
  wait_until 10 node_for_group "$1" || fail "the package's rule did not apply to $1: $(stat -c '%U %G %a' "$1")"
}

# The installed service updates a USB gauge with the rule as shipped.
scenario_systemd_usb_gauge() {
  usb_gadget_on
  [ ! -e /run/udev/rules.d/70-orvane-gauge.rules ] || fail "a rewritten rule is left in /run/udev/rules.d"
  local before
  before=$(records_of OVG-VM-0201 | grep -c . || true)
  plug u --transport usb "serial OVG-VM-0201"
  usb_node_checks "$(ls /dev/hidraw*)" OVG-VM-0201
  await_records 120 OVG-VM-0201 $((before + 1)) || { service_journal; fail "no record of the USB gauge in the journal"; }
  last_record OVG-VM-0201 | tee "$work/result"
  # The update itself must be whole. Its message says whether the service
  # saw the gauge back from its restart within its 10 s: on this emulated
  # machine udev may take longer over a USB device's events than that, which
  # is noted, not failed.
  grep -qx "OVG-VM-0201 updated bios,database yes 20 .*" "$work/result" ||
    { journalctl -k -o short-monotonic --no-pager | tail -n 40; service_journal; fail "the USB gauge's record is not a full update"; }
  grep -qx "OVG-VM-0201 updated bios,database yes 20 OK" "$work/result" ||
    { echo "NOTE: the service did not see the gauge back in time:"; journalctl -k -o short-monotonic --no-pager | tail -n 12; service_journal; }
  grep -q ' plugged after the restart$' "$work/u.log" || fail "the USB gauge did not come back from its restart"
  unplug u
  holds_carried u
  closed_last u
}

# usb_port NODE: the USB port of a hidraw node's gauge as the kernel names its
# USB device (the sysfs folder above the node called BUS-PORT[.PORT...]).
usb_port() {
  local dir
  dir=$(readlink -f "/sys/class/hidraw/${1##*/}/device")
  while [ "$dir" != / ]; do
    [[ ${dir##*/} =~ ^[0-9]+-[0-9]+(\.[0-9]+)*$ ]] && { echo "${dir##*/}"; return; }
    dir=${dir%/*}
  done
  fail "no USB device above $1"
}
# sets_of NAME: how many feature reports the gauge was sent so far.
sets_of() { grep -c ' set ' "$work/$1.log" || true; }

# Two USB gauges on two ports, one without a serial number: list and --json
# show each one's port as the kernel names its USB device, --port updates
# the gauge at that port alone (the one without serial number too), and a
# port without a gauge is refused with nothing sent. The service, if
# installed, is stopped meanwhile, so that the gauges are left to the test.
scenario_systemd_usb_ports() {
  # Not local: the trap runs after the function has returned.
  ports_service=inactive
  systemctl -q is-active "$sd_unit" 2>/dev/null && ports_service=active
  trap 'unplug_all; [ "$ports_service" = inactive ] || systemctl start "$sd_unit"' EXIT
  [ "$ports_service" = inactive ] || systemctl stop "$sd_unit"
  usb_gadget_on
  [ "$(ls /sys/class/udc | wc -l)" -ge 2 ] || fail "fewer than two gadget controllers: $(ls /sys/class/udc)"
  plug s --transport usb "serial OVG-VM-0301"
  plug n --transport usb "no-serial"
  local node port_s='' port_n=''
  for node in /dev/hidraw*; do
    if udevadm info -a -n "$node" | grep -q 'ATTRS{serial}=="OVG-VM-0301"'; then
      port_s=$(usb_port "$node")
    else
      port_n=$(usb_port "$node")
    fi
  done
  echo "ports: OVG-VM-0301 at $port_s, the gauge without serial number at $port_n"
  [ -n "$port_s" ] && [ -n "$port_n" ] && [ "$port_s" != "$port_n" ] || fail "the two gauges are not on two ports"

  run_ovgauge list
  expect_status 0
  [ "$(sort "$work/out")" = "$(printf 'OVG-VM-0301\t%s\nSERIAL IS MISSING\t%s\n' "$port_s" "$port_n" | sort)" ] ||
    fail "list does not show each gauge with its port"
  run_ovgauge --json list
  expect_status 0
  expect_out "\"serial\": \"OVG-VM-0301\", \"listed_as\": \"OVG-VM-0301\", \"path\": "
  expect_out "\"port\": \"$port_s\""
  expect_out "\"port\": \"$port_n\""

  local before_s
  before_s=$(sets_of s)
  run_ovgauge --json update --port "$port_n" --no-clock
  expect_status 0
  [ "$(grep -c . "$work/out")" -eq 1 ] || fail "not one result"
  expect_out "\"serial\": \"SERIAL IS MISSING\", \"port\": \"$port_n\""
  expect_out '"result": "ok"'
  [ "$(sets_of s)" -eq "$before_s" ] || fail "the gauge at the other port was sent reports"

  run_ovgauge --json info --port "$port_s"
  expect_status 0
  expect_out "\"serial\": \"OVG-VM-0301\", \"port\": \"$port_s\""

  before_s=$(sets_of s)
  local before_n
  before_n=$(sets_of n)
  run_ovgauge update --port 9-9
  expect_status 1
  expect_err "ovgauge: no gauge is connected at port 9-9"
  [ "$(sets_of s)" -eq "$before_s" ] && [ "$(sets_of n)" -eq "$before_n" ] || fail "a gauge was sent reports"
  unplug s
  unplug n
}

# The user at the machine (a logind session on seat0, from an autologin on
# tty1) reaches a USB gauge through the rule's uaccess without being in the
# group, and updates it; a user who is neither gets the access advice and
# sends nothing. The service is stopped meanwhile, so the gauge is theirs.
scenario_systemd_seat_user() {
  trap 'unplug_all; systemctl stop ovg-seat-login.service; loginctl terminate-user ovgseat 2>/dev/null;
        systemctl start "$sd_unit"' EXIT
  systemctl stop "$sd_unit"
  usb_gadget_on
  getent passwd ovgseat >/dev/null || useradd --create-home --shell /bin/bash ovgseat
  getent passwd ovgother >/dev/null || useradd --create-home --shell /bin/bash ovgother
  # The autologin as getty@tty1 with an autologin drop-in would run it, as
  # a transient service: the guest masks getty@tty1, and unmasking and
  # changing it took two reloads of systemd (each several seconds of the
  # emulated processor).
  systemd-run --unit=ovg-seat-login -p TTYPath=/dev/tty1 -p StandardInput=tty -p StandardOutput=tty \
    -p TTYReset=yes -p TTYVHangup=yes -p UtmpIdentifier=tty1 -p SendSIGHUP=yes \
    /sbin/agetty --autologin ovgseat --noclear - linux
  seat_session() { loginctl show-user ovgseat -p State --value 2>/dev/null | grep -qx active; }
  # The deadlines here and below allow for a guest that gets little of the
  # host's processor: they cost nothing when the guest keeps its pace.
  wait_until 180 seat_session || fail "no active session of ovgseat: $(loginctl list-sessions --no-legend)"
  loginctl list-sessions --no-legend
  id ovgseat
  ! id -nG ovgseat | grep -qw ovgauge || fail "ovgseat is in the group ovgauge"
  plug u --transport usb "serial OVG-VM-0202"
  local node
  node=$(ls /dev/hidraw*)
  usb_node_checks "$node" OVG-VM-0202
  # access(2) honours the node's access list, which uaccess fills.
  can_use() { setpriv --reuid="$1" --regid="$1" --init-groups test -r "$node" -a -w "$node"; }
  wait_until 10 can_use ovgseat || fail "the seat user cannot use $node"
  ! can_use ovgother || fail "a user neither in the group nor at the seat can use $node"

  echo "\$ (as ovgother) ovgauge update"
  setpriv --reuid=ovgother --regid=ovgother --init-groups /usr/bin/ovgauge update >"$work/out" 2>"$work/err" && status=0 || status=$?
  prefixed out "$work/out"; prefixed err "$work/err"; echo "  exit status $status"
  [ "$status" -ne 0 ] || fail "a user with no access updated the gauge"
  expect_err "add yourself to the group ovgauge"
  ! grep -q ' set ' "$work/u.log" || fail "something was sent to the gauge for the user with no access"

  echo "\$ (as ovgseat) ovgauge update"
  setpriv --reuid=ovgseat --regid=ovgseat --init-groups /usr/bin/ovgauge update >"$work/out" 2>"$work/err" && status=0 || status=$?
  prefixed out "$work/out"; prefixed err "$work/err"; echo "  exit status $status"
  expect_status 0
  expect_out "Update complete."
  unplug u
  holds_carried u
  closed_last u
}

# A newer package over the running service: the service runs the new
# program afterwards, nothing runs the old one, and it updates a gauge.
scenario_systemd_upgrade() {
  trap uhid_rule_off EXIT
  local before after
  before=$(main_pid)
  ovgauge_processes
  dpkg -i "$OVG_DEBS"/newer/*.deb
  dpkg-query -W -f '${Version}\n' ovgauge
  ls "$OVG_DEBS"/newer/ | grep -qF "_$(dpkg-query -W -f '${Version}' ovgauge)_" || fail "the newer version is not installed"
  wait_until 120 systemctl -q is-active "$sd_unit" || fail "the service is not running after the upgrade"
  after=$(main_pid)
  echo "service PID $before before the upgrade, $after after"
  ovgauge_processes | tee "$work/processes"
  ! grep -q 'deleted' "$work/processes" || fail "an old program still runs: $(grep deleted "$work/processes")"
  [ "$after" != "$before" ] || fail "the service was not restarted"
  uhid_rule_on
  updated_by_service a OVG-VM-0104
}

# Removed and purged: no program runs, and no rule, unit, enablement or user
# of the package is left.
scenario_systemd_purge() {
  dpkg --purge ovgauge-gui ovgauge
  ! dpkg-query -W -f '${Status}\n' ovgauge 2>/dev/null | grep -q installed || fail "ovgauge is still installed"
  ovgauge_processes | tee "$work/processes"
  [ ! -s "$work/processes" ] || fail "ovgauge still runs: $(cat "$work/processes")"
  [ ! -e "$sd_rule" ] || fail "the udev rule is left"
  [ ! -e /usr/lib/systemd/system/$sd_unit ] || fail "the unit file is left"
  ! ls /etc/systemd/system/*.wants/$sd_unit 2>/dev/null || fail "an enablement link is left"
  [ "$(systemctl show -p LoadState --value "$sd_unit")" = not-found ] ||
    fail "systemd still knows the unit: $(systemctl show -p LoadState --value "$sd_unit")"
  ! getent passwd ovgauge || fail "the system user ovgauge is left"
  ! getent group ovgauge || fail "the group ovgauge is left"
}

# The bench's power cut. The watch runs under systemd with --log on an ext4
# file system of its own (the guest's second disk, made by the host), updates
# a gauge, and the guest is reset the moment the gauge's entry reaches the
# journal: sysrq's "b" restarts at once, without a sync or an unmount, so
# whatever the guest had not sent to its disk is lost, and QEMU (with
# -no-reboot) ends. The host then replays the file system's journal and
# reads the log (run-systemd-guest.sh): the record must be there, whole,
# with the entry's time. The package is purged by now: the build's ovgauge
# runs as a transient service of root's. The guest ends here: this scenario
# comes last.
scenario_systemd_power_cut() {
  local unit=ovgauge-power-cut started entry=''
  started=$(uptime_s)
  [ -b /dev/vda ] || modprobe virtio_blk
  wait_until 10 test -b /dev/vda || fail "the guest has no second disk"
  mkdir -p /mnt/records
  mount -t ext4 /dev/vda /mnt/records
  systemd-run --unit="$unit" "$ovgauge" watch --log /mnt/records/bench.log
  follow_journal 30 1 '^Watching for gauges' -u "$unit" || fail "the watch did not start: $(systemctl status "$unit")"
  # The guest's journal is kept now, as the reset leaves no time to.
  journalctl -b --no-pager -o short-monotonic >/tmp/results/journal.txt
  plug a "serial OVG-VM-0106"
  read -r -t 120 entry < <(journalctl -f -n all -u "$unit" OVGAUGE_SERIAL=OVG-VM-0106 -o json --no-pager)
  [[ $entry =~ \"OVGAUGE_TIME\"\ *:\ *\"([^\"]*)\" ]] || fail "no entry of the gauge within 120 s: $entry"
  echo "OVG-VM-0106 ${BASH_REMATCH[1]} $started $(uptime_s)" >/tmp/results/power-cut.txt
  echo b >/proc/sysrq-trigger
  pause 30
  fail "the guest was not reset"
}
