# Scenarios of a gauge that restarts after the closing command, sourced by
# guest.sh. Like the device, the virtual gauge leaves the bus after answering
# 1/5 and comes back as a new device with the same serial number; its faults
# are the branches ovgauge must tell apart. Each scenario plugs one gauge per
# branch and takes them through one way of updating: ovgauge update --serial
# (one run per gauge, all at once), update --every, and watch.
# The gauge that comes back without its serial number has a round of its own:
# returning while others are away it could be any of them.

# branch | the virtual gauge's restart line (it comes back 1.5 s after it
# left unless told)
restart_branches=(
  "in_time|"
  "never|restart 1500 never"
  "late|restart 13000"
  "old_versions|restart 1500 old-versions"
  "no_serial|restart 1500 no-serial"
  "stays|restart off"
)

# What each branch ends with.
# branch | exit status of update --serial | a line it prints | its JSON result
# (as json_results prints it, after the serial number) | holds the carried images
NOT_BACK="the gauge did not come back within 10 seconds after the update; its new versions could not be checked"
OLD_VERSIONS="the gauge shows BIOS v1.4 and database v0.9 after the update, not v1.5 and v1.0"
NO_SERIAL="the gauge came back without its serial number after the update"
restart_expected=(
  "in_time|0|Update complete.|ok bios,database true 20 OK|yes"
  "never|0|ovgauge: warning: $NOT_BACK|ok bios,database true 20 $NOT_BACK|yes"
  "late|0|ovgauge: warning: $NOT_BACK|ok bios,database true 20 $NOT_BACK|yes"
  "old_versions|1|ovgauge: $OLD_VERSIONS|failed bios,database true 20 $OLD_VERSIONS|no"
  "no_serial|1|ovgauge: $NO_SERIAL|failed bios,database true 20 $NO_SERIAL|yes"
)

# restart_serial_of BRANCH: the serial number of the branch's gauge.
restart_serial_of() {
  local i
  for i in "${!restart_branches[@]}"; do
    if [ "${restart_branches[i]%%|*}" = "$1" ]; then
      printf 'OVG-VM-%04d\n' $((21 + i))
      return 0
    fi
  done
  return 1
}

restart_rounds=("in_time never late old_versions" "no_serial")

# restart_plug BRANCH...: plugs one gauge per branch, named after it.
restart_plug() {
  local row branch options
  for row in "${restart_branches[@]}"; do
    IFS='|' read -r branch options <<<"$row"
    [[ " $* " == *" $branch "* ]] || continue
    plug "$branch" "serial $(restart_serial_of "$branch")" "$options"
  done
}

# restart_plug_beside NAME DESCRIPTION...: plugs a gauge while restarting
# gauges come and go, so that the nodes cannot be counted: until its own
# log says it is plugged and udev has handled its node.
restart_plug_beside() {
  local name=$1
  shift
  rm -rf "$work/$name.dump" "$work/$name.log"
  "$vgauge" --log "$work/$name.log" --dump "$work/$name.dump" "$@" &
  gaugePid[$name]=$!
  wait_until 20 grep -q ' plugged$' "$work/$name.log" || fail "gauge $name was not plugged"
  udevadm settle -t 10 2>/dev/null
}

# restart_results_of SERIAL N: standard output holds N JSON results of the
# gauge.
restart_results_of() {
  local line n=0
  while IFS= read -r line; do [[ $line != *"\"serial\": \"$1\""* ]] || n=$((n + 1)); done <"$work/out"
  [ "$n" -ge "$2" ]
}

# restart_expected_of BRANCH: its row of restart_expected.
restart_expected_of() {
  local row
  for row in "${restart_expected[@]}"; do
    [ "${row%%|*}" = "$1" ] && { echo "$row"; return 0; }
  done
  return 1
}

# restart_check_gauges BRANCH...: each gauge restarted once after its
# update, stayed away or came back as its branch says, and holds what the
# branch says. Unplugs them.
restart_check_gauges() {
  local branch status line result holds
  for branch in "$@"; do
    [ "$(runs_of "$branch")" = "1 1" ] || fail "gauge $branch: update runs begun and ended: $(runs_of "$branch")"
    [ "$(grep -c ' restarting$' "$work/$branch.log")" -eq 1 ] || fail "gauge $branch did not restart once"
    if [ "$branch" = never ]; then
      ! grep -q ' plugged after the restart$' "$work/$branch.log" || fail "gauge never came back"
    else
      # The late one may still be on its way back.
      wait_until 30 grep -q ' plugged after the restart$' "$work/$branch.log" || fail "gauge $branch did not come back"
    fi
  done
  for branch in "$@"; do unplug "$branch"; done
  for branch in "$@"; do
    IFS='|' read -r branch status line result holds <<<"$(restart_expected_of "$branch")"
    if [ "$holds" = yes ]; then
      holds_carried "$branch"
      closed_last "$branch"
    else
      ! holds_carried "$branch" >/dev/null || fail "gauge $branch holds the carried images"
    fi
  done
}

# restart_expected_json BRANCH...: the JSON results their gauges should end
# with, sorted as json_results prints them.
restart_expected_json() {
  local branch status line result holds
  for branch in "$@"; do
    IFS='|' read -r branch status line result holds <<<"$(restart_expected_of "$branch")"
    echo "$(restart_serial_of "$branch") $result"
  done | sort
}

# restart_exit_status BRANCH...: 0 when every branch's run succeeds, else 1.
restart_exit_status() {
  local branch status line result holds
  for branch in "$@"; do
    IFS='|' read -r branch status line result holds <<<"$(restart_expected_of "$branch")"
    [ "$status" -eq 0 ] || { echo 1; return 0; }
  done
  echo 0
}

# ovgauge update --serial S, one run per gauge, all at once.
scenario_restart_serial() {
  local round branch status line result holds got
  declare -A pid
  for round in "${restart_rounds[@]}"; do
    # shellcheck disable=SC2086
    restart_plug $round
    for branch in $round; do
      "$ovgauge" update --serial "$(restart_serial_of "$branch")" >"$work/$branch.out" 2>"$work/$branch.err" &
      pid[$branch]=$!
    done
    for branch in $round; do
      IFS='|' read -r branch status line result holds <<<"$(restart_expected_of "$branch")"
      wait "${pid[$branch]}" && got=0 || got=$?
      echo "--- $branch: exit status $got"
      prefixed out "$work/$branch.out"
      prefixed err "$work/$branch.err"
      [ "$got" -eq "$status" ] || fail "gauge $branch: exit status $got, expected $status"
      cat "$work/$branch.out" "$work/$branch.err" | grep -qxF -- "$line" || fail "gauge $branch: no line: $line"
    done
    # shellcheck disable=SC2086
    restart_check_gauges $round
  done
}

# update --every on one gauge per branch: each gauge's run ends as its
# branch says, whatever the others do.
scenario_restart_every() {
  local round
  for round in "${restart_rounds[@]}"; do
    # shellcheck disable=SC2086
    restart_plug $round
    run_ovgauge --json update --every
    # shellcheck disable=SC2086
    expect_status "$(restart_exit_status $round)"
    json_results "$work/out" | sort >"$work/results"
    # shellcheck disable=SC2086
    restart_expected_json $round | diff -u - "$work/results" || fail "the JSON results differ from the expected ones"
    # shellcheck disable=SC2086
    restart_check_gauges $round
  done
}

# watch with one gauge per branch: each is updated once; its return from the
# restart within the wait (with or without its serial number) is no new
# plug. The late one is checked when it is back: a record of its own that
# completes its update's, nothing written. The gauge that never leaves the
# bus is identified once more (its record says what it holds); pulled, and
# a gauge of its serial number with the old images plugged in at once, that
# one is updated, its record naming the update it was taken to return from.
# The first round's gauges are plugged in before the watch starts (it takes
# up those it finds), as plug counts the nodes, which restarting gauges take
# away; the gauge of the second round comes when the first round is over.
scenario_restart_watch() {
  local first=${restart_rounds[0]} second=${restart_rounds[1]} all stays
  all="$first $second"
  stays=$(restart_serial_of stays)
  # shellcheck disable=SC2086
  restart_plug $first stays
  clear_output
  "$ovgauge" --json watch >"$work/out" 2>"$work/err" &
  local watchPid=$!
  wait_until 120 restart_results_of "$stays" 1 || fail "the gauge that stays was not updated"
  unplug stays
  restart_plug_beside stays_old "serial $stays"
  # shellcheck disable=SC2086
  set -- $first
  wait_until 120 results_at_least $(($# + 1)) || fail "not every gauge was updated"
  # The late gauge is back after the watch gave up waiting for it: the watch
  # says so and checks it.
  wait_until 60 grep -q ' plugged after the restart$' "$work/late.log" || fail "the late gauge did not come back"
  wait_until 30 grep -q "^$(restart_serial_of late): back after its update; checking what it holds" "$work/err" ||
    fail "the watch did not note the late gauge's return"
  wait_until 30 grep -q "^$stays: back after its update; checking what it holds" "$work/err" ||
    fail "the watch did not take the gauge of the same serial number for a late return"
  # Its update's restart is over (plug counts the nodes).
  wait_until 120 restart_results_of "$stays" 2 || fail "the gauge in the place of the one that stayed was not updated"
  # shellcheck disable=SC2086
  restart_plug $second
  # shellcheck disable=SC2086
  set -- $all
  # Each gauge, the late one's check and the gauge that stays twice.
  wait_until 120 results_at_least $(($# + 3)) || fail "the gauge of the second round was not updated"
  wait_until 30 grep -q ' plugged after the restart$' "$work/no_serial.log" || fail "the gauge without serial did not come back"
  sleep 3
  kill -TERM "$watchPid"
  wait "$watchPid" && status=0 || status=$?
  prefixed out "$work/out"
  prefixed err "$work/err"
  echo "  exit status $status"
  # shellcheck disable=SC2086
  expect_status "$(restart_exit_status $all)"
  json_results "$work/out" | sort >"$work/results"
  # shellcheck disable=SC2086
  {
    restart_expected_json $all
    echo "$(restart_serial_of late) ok - false None back after its update, showing the images written"
    echo "$stays ok bios,database true 20 OK"
    echo "$stays ok bios,database true 20 OK"
  } | sort | diff -u - "$work/results" || fail "the JSON results differ from the expected ones"
  # The late check completes the late gauge's update; the gauge that stayed
  # says what it holds, and the one back in its place names its update.
  python3 - "$work/out" "$(restart_serial_of late)" "$stays" <<'PY' || fail "the records do not say what they complete"
import json, sys
records = [json.loads(line) for line in open(sys.argv[1]) if line.strip()]
late = [r for r in records if r["serial"] == sys.argv[2]]
stays = [r for r in records if r["serial"] == sys.argv[3]]
assert [r["command"] for r in late] == ["update", "info"], late
assert late[1]["completes"] == late[0]["record_id"] and late[0]["completes"] is None, late
assert late[1]["after"]["bios"] == "v1.5", late
assert [r["after"]["bios"] for r in stays] == ["v1.5", "v1.5"], stays
assert stays[0]["completes"] is None and stays[1]["completes"] == stays[0]["record_id"], stays
assert stays[1]["before"]["bios"] == "v1.4", stays
PY
  # Each gauge once, the gauge that stays twice; the late check is no count.
  [ "$(outcome_count)" -eq $(($# + 2)) ] || fail "the closing count counts another plug"
  # shellcheck disable=SC2086
  restart_check_gauges $all
  [ "$(runs_of stays)" = "1 1" ] || fail "gauge stays: update runs begun and ended: $(runs_of stays)"
  [ "$(runs_of stays_old)" = "1 1" ] || fail "gauge stays_old: update runs begun and ended: $(runs_of stays_old)"
  unplug stays_old
  holds_carried stays_old
}
