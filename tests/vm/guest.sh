#!/bin/bash
# Runs inside the VM stage's guest as root: the host's root file system,
# read-only, with tmpfs on /tmp and /run and the results share on
# /tmp/results. Starts udev, plugs virtual gauges through /dev/uhid and runs
# the scenarios against ovgauge (and, when asked, OVGauge_Up.exe under Wine).
# Each scenario adds "PASS name seconds" or "FAIL name seconds: why" to
# /tmp/results/results.txt; its output goes to /tmp/results/<name>.log.
set -u
out=/tmp/results
# shellcheck source=/dev/null
source "$out/env.sh"   # OVG_SOURCE, OVG_BUILD, OVG_WINDOWS, OVG_WINEPREFIX, OVG_BIOS, OVG_FLASH, OVG_SCENARIOS, OVG_CLAIMS
export PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin
export HOME=/tmp/home LANG=C.UTF-8
mkdir -p "$HOME"
ovgauge=$OVG_BUILD/cli/ovgauge
vgauge=$OVG_BUILD/tests/vm/ovg_virtual_gauge
work=/tmp/work
mkdir -p "$work"
: >"$out/results.txt"

echo "guest kernel $(uname -r), $(nproc) CPU"
# Under systemd (run-systemd-guest.sh) udev runs already.
[ -d /run/systemd/system ] || /lib/systemd/systemd-udevd --daemon || echo "systemd-udevd did not start"

# Under emulation every process costs the guest far more than what it does
# (a fork and exec of a small tool about 40-90 ms): the helpers below that
# run often use the shell's builtins instead.
uptime_s() { local up _; read -r up _ </proc/uptime; echo "$up"; }
# busy_ticks: the guest's processor time outside idle so far, in clock ticks
# (/proc/stat's first line). Under emulation it is about what the guest
# costs the host's processor; an idle guest costs it little.
busy_ticks() {
  local user nice system irq softirq _
  read -r _ user nice system _ _ irq softirq _ </proc/stat
  echo $((user + nice + system + irq + softirq))
}
# pause SECONDS: a pause that starts no process (a read that times out on a
# pipe nobody writes to).
mkfifo "$work/.pause" && exec {pause_fd}<>"$work/.pause"
pause() { read -r -t "$1" -u "$pause_fd" _ || :; }
# node_count: how many hidraw nodes there are, without a process.
node_count() {
  local nodes=(/dev/hidraw*)
  if [ -e "${nodes[0]}" ]; then echo "${#nodes[@]}"; else echo 0; fi
}

# --- Virtual gauges ---------------------------------------------------------
declare -A gaugePid
# plug NAME [DESCRIPTION...]: plugs a virtual gauge (the description in the
# language of every fake gauge) and waits for its node.
plug() {
  local name=$1
  shift
  local before
  before=$(node_count)
  rm -rf "$work/$name.dump"
  "$vgauge" --log "$work/$name.log" --dump "$work/$name.dump" "$@" &
  gaugePid[$name]=$!
  wait_nodes $((before + 1))
}
# wait_nodes N: until N hidraw nodes exist and udev has handled them.
wait_nodes() {
  local i
  for ((i = 0; i < 100; i++)); do
    [ "$(node_count)" -eq "$1" ] && break
    pause 0.1
  done
  udevadm settle -t 10 2>/dev/null
  [ "$(node_count)" -eq "$1" ]
}
# unplug NAME: ends the gauge, which writes what it holds to NAME.dump.
unplug() {
  local pid=${gaugePid[$1]:-}
  [ -n "$pid" ] || return 0
  kill -TERM "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  unset "gaugePid[$1]"
  udevadm settle -t 10 2>/dev/null
}
# snapshot NAME: what the gauge holds now, without unplugging it.
snapshot() {
  local n
  n=$(grep -c ' dumped$' "$work/$1.log" || true)
  kill -USR2 "${gaugePid[$1]}"
  for _ in $(seq 50); do
    [ "$(grep -c ' dumped$' "$work/$1.log" || true)" -gt "$n" ] && return 0
    pause 0.1
  done
  return 1
}
unplug_all() {
  local name
  for name in "${!gaugePid[@]}"; do unplug "$name"; done
}

# --- Checks -----------------------------------------------------------------
# Each check prints why it failed and returns non-zero.
fail() {
  echo "CHECK FAILED: $*"
  return 1
}
# prefixed LABEL FILE: FILE's lines, each after "  LABEL: ".
prefixed() {
  local line
  while IFS= read -r line || [ -n "$line" ]; do printf '  %s: %s\n' "$1" "$line"; done <"$2"
}
# contains FILE TEXT: FILE holds TEXT (as grep -F finds it on one line).
contains() {
  local all
  IFS= read -r -d '' all <"$1"
  [[ $all == *"$2"* ]]
}
# clear_output: empties $work/out and $work/err before a program is started
# in the background with its output there, so that a wait on them never
# reads what an earlier program wrote (the started one truncates them only
# once it runs, which the wait can precede).
clear_output() { : >"$work/out"; : >"$work/err"; }
# run_ovgauge ARGS...: runs ovgauge, leaving status, stdout and stderr in
# $status, $work/out and $work/err.
run_ovgauge() {
  echo "\$ ovgauge $*"
  "$ovgauge" "$@" >"$work/out" 2>"$work/err" && status=0 || status=$?
  prefixed out "$work/out"
  prefixed err "$work/err"
  echo "  exit status $status"
}
expect_status() { [ "$status" -eq "$1" ] || fail "exit status $status, expected $1"; }
expect_out() { contains "$work/out" "$1" || fail "standard output lacks: $1"; }
expect_err() { contains "$work/err" "$1" || fail "standard error lacks: $1"; }
# results_at_least N: ovgauge's standard output ($work/out) has at least N
# lines that are not empty.
results_at_least() {
  local line n=0
  while IFS= read -r line || [ -n "$line" ]; do [ -z "$line" ] || n=$((n + 1)); done <"$work/out"
  [ "$n" -ge "$1" ]
}
# status_field PID FIELD: sets field to FIELD's value in /proc/PID/status
# ("Threads", "VmRSS" in KiB).
status_field() {
  local key value _
  field=
  while read -r key value _; do
    [ "$key" = "$2:" ] && { field=$value; return 0; }
  done <"/proc/$1/status"
  return 1
}
# read_state NAME: the state gauge NAME wrote when it was last dumped, into
# the associative array "state" (key, value).
declare -A state
read_state() {
  local key value
  state=()
  while read -r key value; do state[$key]=$value; done <"$work/$1.dump/state.txt"
}
state_of() { read_state "$1" && echo "${state[$2]:-}"; }
# The carried images' sizes, once.
bios_size=$(stat -c %s "$OVG_BIOS")
flash_size=$(stat -c %s "$OVG_FLASH")
# holds_carried NAME: the gauge holds exactly the carried BIOS and database,
# both installed, all six clock fields and contrast 20 set.
holds_carried() {
  local d=$work/$1.dump f
  [ -f "$d/state.txt" ] || fail "no state written by gauge $1" || return 1
  cmp -n "$bios_size" "$OVG_BIOS" "$d/bios.bin" || fail "BIOS area differs from the carried BIOS" || return 1
  cmp -n "$flash_size" "$OVG_FLASH" "$d/flash.bin" || fail "data flash differs from the carried database" || return 1
  read_state "$1"
  [ "${state[bios-installed]:-}" = 1 ] || fail "BIOS not installed" || return 1
  [ "${state[database-installed]:-}" = 1 ] || fail "database not installed" || return 1
  for f in 0 1 2 3 6 7; do
    [ "${state[clock-$f]:-unset}" != unset ] || fail "clock field $f not set" || return 1
  done
  [ "${state[clock-7]}" -ge 2000 ] || fail "clock year ${state[clock-7]}" || return 1
  [ "${state[display-contrast]:-}" = 20 ] || fail "display contrast ${state[display-contrast]:-}" || return 1
  [ "${state[stored-contrast]:-}" = 20 ] || fail "stored contrast ${state[stored-contrast]:-}" || return 1
}
# json_results FILE: each line of FILE must be one JSON object; prints one
# line per object: serial, result, written images (comma-separated or -),
# clock_set, contrast_set, then the message.
json_results() {
  python3 - "$1" <<'PY'
import json, sys
for number, line in enumerate(open(sys.argv[1]), 1):
    try:
        r = json.loads(line)
    except ValueError as error:
        sys.exit(f"line {number} is not JSON ({error}): {line.rstrip()}")
    if not isinstance(r, dict):
        sys.exit(f"line {number} is not an object: {line.rstrip()}")
    print(r["serial"], r["result"], ",".join(r["written"]) or "-",
          str(r["clock_set"]).lower(), r["contrast_set"], r["message"])
PY
}
# summary_rows ERE: how many rows of the summary table (on standard error)
# match ERE.
summary_rows() {
  sed -n '/^SERIAL  *BEFORE  *AFTER  *RESULT  *SECONDS$/,$p' "$work/err" | grep -cE -- "$1"
}
# summary_row SERIAL ERE: the table has a row for SERIAL whose other cells
# match ERE.
summary_row() {
  [ "$(summary_rows "^$1 +$2 +[0-9]+[.][0-9]$")" -ge 1 ] || fail "the summary table has no row for $1 matching: $2"
}
# outcome_count [KIND]: how many gauges the closing count of a watch (on
# standard error) gives for KIND ("updated", "failed", ...), or for every
# kind together.
outcome_count() {
  sed -n '/^RESULT  *GAUGES$/,$p' "$work/err" | awk -v kind="${1:-}" \
    'NR > 1 && NF == 2 && (kind == "" || $1 == kind) { n += $2 } END { print n + 0 }'
}
# wait_until SECONDS COMMAND...: until COMMAND succeeds, polling: soon at
# first, then every 0.4 s, as most of these commands start a process.
wait_until() {
  local deadline=$((SECONDS + $1)) interval=0.05
  shift
  until "$@"; do
    [ "$SECONDS" -lt "$deadline" ] || return 1
    pause "$interval"
    case $interval in 0.05) interval=0.1 ;; 0.1) interval=0.2 ;; *) interval=0.4 ;; esac
  done
}
# runs_of NAME: update runs the gauge took part in, as "begun ended" (BIOS
# preparations and 1/5 closings in its log).
runs_of() {
  echo "$(grep -c ' set 2 ok 4 2 ' "$work/$1.log") $(grep -c ' set 2 ok 1 5 ' "$work/$1.log")"
}
# closed_last NAME: the update run ended with 1/5: after the last 1/5 the
# gauge received no data block, clock field or contrast command.
closed_last() {
  awk '/ set 2 ok 1 5 / { closed = NR; bad = 0; next }
       closed && (/ set 1 / || / set 2 ok (3|20) / || (/ set 2 ok 5 / && $6 != 256)) { bad = NR }
       END { exit !(closed && !bad) }' "$work/$1.log" || fail "1/5 missing or not last: $(grep -c ' set 2 ok 1 5 ' "$work/$1.log") seen"
}

# --- Scenarios --------------------------------------------------------------
scenario() {
  local name=$1 start end result
  echo "=== scenario $name"
  clear_output
  start=$(uptime_s)
  local busy
  busy=$(busy_ticks)
  ( set -eE
    trap 'echo "CHECK FAILED: command failed: $BASH_COMMAND"' ERR
    trap unplug_all EXIT
    "scenario_$name" ) >"$out/$name.log" 2>&1
  result=$?
  # Every gauge of the scenario is gone before the next one starts.
  if ! wait_nodes 0; then
    echo "CHECK FAILED: nodes left behind: $(ls /dev/hidraw*)" >>"$out/$name.log"
    result=1
  fi
  end=$(uptime_s)
  local secs
  secs=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.1f", b - a }')
  # Each scenario's time and busy processor time, for the notes' figures.
  busy=$(($(busy_ticks) - busy))
  printf '%s %s %d.%02d\n' "$name" "$secs" $((busy / 100)) $((busy % 100)) >>"$out/busy.txt"
  cp "$work"/*.log "$out/" 2>/dev/null
  if [ $result -eq 0 ]; then
    echo "PASS $name $secs" >>"$out/results.txt"
  else
    echo "FAIL $name $secs: $(grep -m1 'CHECK FAILED' "$out/$name.log" | cut -c15-)" >>"$out/results.txt"
  fi
  tail -n 1 "$out/results.txt"
  rm -f "$work"/*.log
}

# The scenarios: scenarios.sh, and the files of further scenarios beside it.
for scenarios in "$OVG_SOURCE"/tests/vm/scenarios*.sh; do
  # shellcheck source=/dev/null
  source "$scenarios"
done

# claim NAME: whether this guest runs scenario NAME. Where two guests share
# out one list (OVG_CLAIMS, a folder both reach), the first to make NAME's
# folder there runs it; otherwise the guest runs every scenario it was given.
claim() { [ -z "${OVG_CLAIMS:-}" ] || mkdir "$OVG_CLAIMS/$1" 2>/dev/null; }
for s in $OVG_SCENARIOS; do claim "$s" && scenario "$s"; done
echo "DONE" >>"$out/results.txt"
