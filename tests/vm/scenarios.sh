# The scenarios of the VM stage, sourced by guest.sh (which holds the helpers:
# plug, unplug, snapshot, run_ovgauge, expect_*, holds_carried, closed_last).
# Each runs with set -e in a subshell of its own; its gauges are unplugged
# when it ends.

scenario_list() {
  plug a "serial OVG-VM-0001"
  plug b no-serial
  run_ovgauge list
  expect_status 0
  [ "$(cat "$work/out")" = "$(printf 'OVG-VM-0001\nSERIAL IS MISSING')" ] || fail "list shows: $(cat "$work/out")"
}

scenario_info() {
  plug a "serial OVG-VM-0001"
  run_ovgauge info
  expect_status 0
  expect_out "Gauge OVG-VM-0001"
  expect_out "Bootloader:   v1.2"
  expect_out "Bios-Version: v1.4     (carried v1.5)"
  expect_out "Database:     v0.9     (carried v1.0)"
  expect_out "An update writes: BIOS database"
  # A UHID gauge is on no USB bus: it has no port.
  run_ovgauge --json info
  expect_status 0
  expect_out '"serial": "OVG-VM-0001", "port": null, "gauge": {"bootloader": "v1.2", "bios": "v1.4", "database": "v0.9"}'
  expect_out '"update_writes": ["bios", "database"], "up_to_date": false'
}

scenario_update() {
  plug a "serial OVG-VM-0001"
  run_ovgauge update
  expect_status 0
  expect_out "Gauge OVG-VM-0001 now: bootloader v1.2, BIOS v1.5, database v1.0"
  expect_out "Update complete."
  unplug a
  holds_carried a
  closed_last a
}

scenario_refused_block() {
  # The third BIOS block (address 0x4400) is refused.
  plug a "serial OVG-VM-0001; refuse 4 1 0x4400"
  run_ovgauge update
  expect_status 1
  expect_err "Biosflash Program Error"
  run_ovgauge info
  expect_status 0
  expect_out "Bios-Version: NO BIOS"
  run_ovgauge update
  expect_status 0
  expect_out "Update complete."
  unplug a
  holds_carried a
}

scenario_vanish() {
  # Pulled out at the 50th BIOS block, plugged in again afterwards.
  plug a "serial OVG-VM-0001; vanish-command 4 1 nth=50"
  run_ovgauge update
  expect_status 1
  expect_err "Biosflash Program Error"
  grep -q ' vanished$' "$work/a.log" || fail "the gauge did not vanish"
  [ "$(node_count)" -eq 0 ] || fail "the node is still there"
  kill -USR1 "${gaugePid[a]}"
  wait_nodes 1 || fail "the gauge did not come back"
  run_ovgauge update
  expect_status 0
  expect_out "Update complete."
  unplug a
  holds_carried a
}

scenario_wait_for_plug() {
  clear_output
  "$ovgauge" update --wait 60 >"$work/out" 2>"$work/err" &
  local pid=$!
  wait_until 30 grep -q "Waiting for a gauge to be plugged in" "$work/out" || fail "ovgauge did not say it waits"
  kill -0 "$pid" 2>/dev/null || fail "ovgauge did not wait"
  plug a "serial OVG-VM-0001"
  wait "$pid" && status=0 || status=$?
  cat "$work/out" "$work/err"
  expect_status 0
  expect_out "Waiting for a gauge to be plugged in..."
  expect_out "Update complete."
  unplug a
  holds_carried a
}

scenario_two_gauges() {
  plug a "serial OVG-VM-0001"
  plug b "serial OVG-VM-0002"
  run_ovgauge list
  expect_status 0
  expect_out "OVG-VM-0001"
  expect_out "OVG-VM-0002"
  run_ovgauge update
  expect_status 2
  expect_err "choose one with --serial"
  run_ovgauge update --serial OVG-VM-0002
  expect_status 0
  expect_out "Gauge OVG-VM-0002 now: bootloader v1.2, BIOS v1.5, database v1.0"
  unplug a
  unplug b
  holds_carried b
  ! grep -q ' set 1 \| set 2 ok \(3\|20\|14\) ' "$work/a.log" || fail "the other gauge was written to"
  [ "$(state_of a bios-installed)" = 1 ] || fail "the other gauge lost its BIOS"
}

# Three gauges updated at once by --every, each on its own thread and its own
# hidraw handle; the second refuses its third BIOS block and fails alone.

scenario_unprivileged() {
  plug a "serial OVG-VM-0001"
  local node
  node=$(ls /dev/hidraw*)
  ls -l "$node"
  for cmd in info update; do
    echo "\$ (as nobody) ovgauge $cmd"
    setpriv --reuid=65534 --regid=65534 --clear-groups "$ovgauge" $cmd >"$work/out" 2>"$work/err" && status=0 || status=$?
    cat "$work/out" "$work/err"
    expect_status 1
    expect_err "ovgauge: $node cannot be opened for reading and writing (access denied)"
    expect_err "70-orvane-gauge.rules"
    expect_err "you are not the user"
    expect_err "add yourself to the group ovgauge"
  done
  ! grep -q ' set \| get ' "$work/a.log" || fail "reports reached the gauge"
}

# A gauge that leaves one status request unanswered in the middle of the
# BIOS: the kernel gives up after its time-out, ovgauge ends with the step's
# message and sends nothing more, the gauge is identified again later, and
# one more run brings it up to date.
scenario_stalled() {
  plug a "serial OVG-VM-0001; withhold status-read 54"
  local before after withheld
  before=$(uptime_s)
  run_ovgauge update
  after=$(uptime_s)
  expect_status 1
  expect_err "Biosflash Program Error"
  snapshot a
  withheld=$(sed -n 's/ withheld get .*//p' "$work/a.log")
  [ -n "$withheld" ] || fail "no request was withheld"
  echo "withheld at $withheld s, ovgauge ended at $after s (started $before s)"
  awk -v w="$withheld" -v e="$after" 'BEGIN { printf "kernel time-out measured: %.2f s (withheld request to ovgauge exit)\n", e - w }' |
    tee "$out/stalled-timeout.txt"
  # The request ends by the kernel's time-out (5 s for uhid), not earlier.
  awk -v w="$withheld" -v e="$after" 'BEGIN { exit !(e - w >= 4.9) }' || fail "ovgauge ended before the kernel gave up"
  ! sed -n '/ withheld get /,$p' "$work/a.log" | tail -n +2 | grep -q ' set \| get ' || fail "reports sent after the stalled request"
  run_ovgauge info
  expect_status 0
  expect_out "Gauge OVG-VM-0001"
  expect_out "Bios-Version: NO BIOS"
  # The gauge answers again: one more run brings it up to date.
  run_ovgauge update
  expect_status 0
  expect_out "Update complete."
  unplug a
  holds_carried a
}

# update --every on three gauges, the second refusing its third BIOS block:
# the refusal ends only that gauge's run.
scenario_every_refused() {
  plug a "serial OVG-VM-0001"
  plug b "serial OVG-VM-0002; refuse 4 1 0x4400"
  plug c "serial OVG-VM-0003"
  run_ovgauge --json update --every
  expect_status 1
  json_results "$work/out" | sort >"$work/results"
  cat "$work/results"
  diff -u - "$work/results" <<'EXPECTED' || fail "the JSON results differ from the expected ones"
OVG-VM-0001 ok bios,database true 20 OK
OVG-VM-0002 failed - false None Biosflash Program Error
OVG-VM-0003 ok bios,database true 20 OK
EXPECTED
  summary_row OVG-VM-0001 "v1.4/v0.9 +v1.5/v1.0 +OK"
  summary_row OVG-VM-0002 "v1.4/v0.9 +[^ ]+ +Biosflash Program Error"
  summary_row OVG-VM-0003 "v1.4/v0.9 +v1.5/v1.0 +OK"
  unplug_all
  holds_carried a
  holds_carried c
  closed_last a
  closed_last c
  [ "$(state_of b bios-installed)" = 0 ] || fail "the refusing gauge holds a BIOS"
}

# The service bench: the build's udev rule gives the group ovgauge the gauge's
# nodes, and "ovgauge watch --json" runs as the user ovgbench with no other
# right to them. /etc is read-only in the guest, so the group and the user are
# made in a tmpfs overlay on it; the rule goes to udev's runtime rules folder.
# A virtual gauge has no USB device above its HID device, so the rule's match
# on the USB attributes becomes a match on the HID device's name, which
# carries the same IDs (0003:VVVV:PPPP.N); what the rule does is kept as it is.
# udevadm refuses to reload udev from inside a chroot unless told the chroot
# is meant.
reload_udev_rules() { SYSTEMD_IGNORE_CHROOT=1 udevadm control --reload; }
install_bench_user() {
  rm -rf /tmp/etc-upper /tmp/etc-work
  mkdir -p /tmp/etc-upper /tmp/etc-work /run/udev/rules.d
  mount -t overlay overlay -o lowerdir=/etc,upperdir=/tmp/etc-upper,workdir=/tmp/etc-work /etc
  groupadd --system ovgauge
  useradd --system --no-log-init --no-create-home --gid nogroup --groups ovgauge --shell /usr/sbin/nologin ovgbench
  sed -E '/^SUBSYSTEM/{s/ATTRS\{idVendor\}=="([0-9a-f]{4})", ATTRS\{idProduct\}=="([0-9a-f]{4})"/KERNELS=="0003:\U\1:\2\E.*"/}' \
    "$OVG_BUILD/cli/70-orvane-gauge.rules" >/run/udev/rules.d/70-orvane-gauge.rules
  grep -q '^SUBSYSTEM=="hidraw", KERNELS=="0003:[0-9A-F]\{4\}:[0-9A-F]\{4\}[.][*]", ' /run/udev/rules.d/70-orvane-gauge.rules ||
    fail "the rule's USB match is not in the form this scenario rewrites"
  reload_udev_rules
}
remove_bench_user() {
  rm -f /run/udev/rules.d/70-orvane-gauge.rules
  reload_udev_rules
  umount /etc
}

scenario_watch_bench() {
  watchPid=
  trap '[ -z "$watchPid" ] || { kill -KILL "$watchPid"; prefixed out "$work/out"; prefixed err "$work/err"; }
        unplug_all
        remove_bench_user' EXIT
  install_bench_user
  grep -v '^#' /run/udev/rules.d/70-orvane-gauge.rules
  echo "\$ (as ovgbench: $(id ovgbench)) ovgauge watch --json"
  clear_output
  setpriv --reuid=ovgbench --regid=nogroup --init-groups "$ovgauge" watch --json >"$work/out" 2>"$work/err" &
  watchPid=$!
  local node
  # The bench is up before the first gauge comes: a gauge listed while udev
  # is still applying the rule to its node is another matter.
  wait_until 60 grep -q '^Watching for gauges' "$work/err" || fail "ovgauge watch did not start"

  plug a "serial OVG-VM-0001"
  node=$(ls /dev/hidraw*)
  ls -l "$node"
  # plug waits for the node; udev may still be applying the rule to it.
  node_for_group() { [ "$(stat -c '%U %G %a' "$node")" = "root ovgauge 660" ]; }
  wait_until 10 node_for_group || fail "the rule did not apply to $node: $(stat -c '%U %G %a' "$node")"
  wait_until 60 results_at_least 1 || fail "the first gauge was not updated"
  plug b "serial OVG-VM-0002"
  wait_until 60 results_at_least 2 || fail "the second gauge was not updated"
  unplug a
  holds_carried a
  closed_last a
  # Plugged in again: a fresh gauge with the same serial number. The stop
  # request comes as its BIOS begins, from a watcher started beforehand
  # (plug itself returns only once udev has settled, after the run began);
  # the run goes on to its end.
  # The log exists first, so tail follows it through inotify, not by polling.
  : >"$work/a2.log"
  ( timeout 60 tail -n +1 -f "$work/a2.log" | grep -q -m1 ' set 2 ok 4 2 ' &&
      read -r stopped _ </proc/uptime && echo "$stopped" >"$work/stopped" && kill -TERM "$watchPid" ) &
  local stopper=$!
  plug a2 "serial OVG-VM-0001"
  wait "$stopper" || fail "the gauge plugged in again was not taken up"
  local stopped
  stopped=$(cat "$work/stopped")
  echo "stop request at $stopped s"
  wait "$watchPid" && status=0 || status=$?
  watchPid=
  prefixed out "$work/out"
  prefixed err "$work/err"
  echo "  exit status $status"
  expect_status 0
  json_results "$work/out" >"$work/results"
  diff -u - "$work/results" <<'EXPECTED' || fail "the JSON results differ from the expected ones"
OVG-VM-0001 ok bios,database true 20 OK
OVG-VM-0002 ok bios,database true 20 OK
OVG-VM-0001 ok bios,database true 20 OK
EXPECTED
  [ "$(outcome_count updated)" -eq 3 ] || fail "the closing count lacks a run"
  unplug_all
  holds_carried a2
  holds_carried b
  closed_last a2
  for g in a b a2; do
    [ "$(runs_of $g)" = "1 1" ] || fail "gauge $g: update runs begun and ended: $(runs_of $g), expected one of each"
  done
  awk -v s="$stopped" '/ set 2 ok 1 5 / { exit !($1 > s) }' "$work/a2.log" ||
    fail "the last run had ended before the stop request"
}

# OVGauge_Up.exe under Wine, through Wine's own HID stack (winebus on hidraw,
# no stand-in libraries): the gauge is plugged in while the program runs,
# identified, and updated by START UPDATE.
scenario_wine_program() {
  # The driver copies the program into the work folder it runs it from.
  local bin=/tmp/wine-bin run=/tmp/wine-run prefix=/tmp/wineprefix
  mkdir -p "$bin" "$run" "$prefix" /tmp/wine-upper /tmp/wine-work
  mount -t overlay overlay -o "lowerdir=$OVG_WINEPREFIX,upperdir=/tmp/wine-upper,workdir=/tmp/wine-work" "$prefix"
  # Wine maps each section of an executable with one read, which a 9p share
  # may return short: the executables run from tmpfs.
  cp "$OVG_WINDOWS/app/win32/OVGauge_Up.exe" "$OVG_WINDOWS/tests/vm/ovg_vm_program_run.exe" "$bin/"
  Xvfb :7 -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
  for _ in $(seq 100); do [ -S /tmp/.X11-unix/X7 ] && break; sleep 0.2; done
  [ -S /tmp/.X11-unix/X7 ] || fail "Xvfb did not start"
  export DISPLAY=:7 WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  # Its output goes straight to the results share, so a run cut short by the
  # boot's time limit still shows how far it came.
  echo "starting the program at $(uptime_s) s"
  wine "$bin/ovg_vm_program_run.exe" "$bin/OVGauge_Up.exe" "$run" >"$out/program.out" 2>&1 &
  local pid=$!
  local i
  for i in $(seq 400); do
    [ -f "$run/started" ] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.5
  done
  [ -f "$run/started" ] || { cat "$out/program.out"; fail "the program did not start"; }
  echo "program started after $(uptime_s) s of guest time; plugging the gauge in"
  plug a "serial OVG-VM-0001"
  wait "$pid" && status=0 || status=$?
  echo "program run ended at $(uptime_s) s"
  tr -d '\r' <"$out/program.out"
  wineserver -k 2>/dev/null || true
  expect_status 0
  # Wine's HidD_GetIndexedString(0) fails, so the language-list rule lists
  # the gauge without its serial number.
  sed -n '/^gauge identified:/,/^[a-z]/p' "$out/program.out" | tr -d '\r' >"$work/identified"
  grep -qx '  list: SERIAL IS MISSING' "$work/identified" || fail "not listed as SERIAL IS MISSING"
  grep -qx '  bios: v1.4' "$work/identified" || fail "BIOS version not shown"
  grep -qx '  database: v0.9' "$work/identified" || fail "database version not shown"
  # It restarted after the update, and the window showed it back (checked by
  # the driver).
  grep -q ' plugged after the restart$' "$work/a.log" || fail "the gauge did not come back from a restart"
  unplug a
  holds_carried a
  closed_last a
}
