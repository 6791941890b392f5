# Scenarios of a gauge that restarts after the closing command, sourced by
# guest.sh. Like the device, the virtual gauge leaves the bus after answering
# 1/5 and comes back as a new device with the same serial number; its faults
# are the branches ovgauge must tell apart. Each scenario plugs one gauge per
# branch and takes them through one way of updating: ovgauge update --serial
# (one run per gauge, all at once), update --every, and watch.

# branch | the virtual gauge's restart options
restart_branches=(
  "in_time|"
  "never|--restart-fault never"
  "late|--restart-after 13000"
  "old_versions|--restart-fault old-versions"
  "no_serial|--restart-fault no-serial"
)

# What each branch ends with.
# branch | exit status of update --serial | a line it prints | its JSON result
# (as json_results prints it, after the serial number) | holds the carried images
restart_expected=(
  "in_time|0|Update complete.|ok bios,database true 20 OK|yes"
  "never|0|did not come back within 10 seconds|ok bios,database true 20 OK, but the gauge did not come back to be checked|yes"
  "late|0|did not come back within 10 seconds|ok bios,database true 20 OK, but the gauge did not come back to be checked|yes"
  "old_versions|1|the gauge shows BIOS v1.4 and database v0.9 after the update, not v1.5 and v1.0|failed bios,database true 20 the gauge shows BIOS v1.4 and database v0.9 after the update, not v1.5 and v1.0|no"
  "no_serial|0|did not come back within 10 seconds|ok bios,database true 20 OK, but the gauge did not come back to be checked|yes"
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

# Plugs one gauge per branch, named after it.
restart_plug_all() {
  local row branch options
  for row in "${restart_branches[@]}"; do
    IFS='|' read -r branch options <<<"$row"
    # shellcheck disable=SC2086
    plug "$branch" --serial "$(restart_serial_of "$branch")" $options
  done
}

# restart_check_gauges: each gauge restarted once after its update, stays
# away or came back as its branch says, and holds what the branch says.
restart_check_gauges() {
  local row branch status line result holds
  for row in "${restart_expected[@]}"; do
    IFS='|' read -r branch status line result holds <<<"$row"
    [ "$(runs_of "$branch")" = "1 1" ] || fail "gauge $branch: update runs begun and ended: $(runs_of "$branch")"
    [ "$(grep -c ' restarting$' "$work/$branch.log")" -eq 1 ] || fail "gauge $branch did not restart once"
    if [ "$branch" = never ]; then
      ! grep -q ' plugged after the restart$' "$work/$branch.log" || fail "gauge never came back"
    else
      grep -q ' plugged after the restart$' "$work/$branch.log" || fail "gauge $branch did not come back"
    fi
  done
  unplug_all
  for row in "${restart_expected[@]}"; do
    IFS='|' read -r branch status line result holds <<<"$row"
    if [ "$holds" = yes ]; then
      holds_carried "$branch"
      closed_last "$branch"
    else
      ! holds_carried "$branch" >/dev/null || fail "gauge $branch holds the carried images"
    fi
  done
}

# restart_expected_json: the JSON results every branch's gauge should end
# with, sorted as json_results prints them.
restart_expected_json() {
  local row branch status line result holds
  for row in "${restart_expected[@]}"; do
    IFS='|' read -r branch status line result holds <<<"$row"
    echo "$(restart_serial_of "$branch") $result"
  done | sort
}

# ovgauge update --serial S, one run per gauge, all at once.
scenario_restart_serial() {
  restart_plug_all
  local row branch status line result holds
  declare -A pid
  for row in "${restart_branches[@]}"; do
    branch=${row%%|*}
    "$ovgauge" update --serial "$(restart_serial_of "$branch")" >"$work/$branch.out" 2>"$work/$branch.err" &
    pid[$branch]=$!
  done
  for row in "${restart_expected[@]}"; do
    IFS='|' read -r branch status line result holds <<<"$row"
    wait "${pid[$branch]}" && got=0 || got=$?
    echo "--- $branch: exit status $got"
    sed 's/^/  out: /' "$work/$branch.out"
    sed 's/^/  err: /' "$work/$branch.err"
    [ "$got" -eq "$status" ] || fail "gauge $branch: exit status $got, expected $status"
    cat "$work/$branch.out" "$work/$branch.err" | grep -qF -- "$line" || fail "gauge $branch: no line with: $line"
  done
  restart_check_gauges
}

# update --every on one gauge per branch: each gauge's run ends as its
# branch says, whatever the others do.
scenario_restart_every() {
  restart_plug_all
  run_ovgauge --json update --every
  expect_status 1
  json_results "$work/out" | sort >"$work/results"
  restart_expected_json | diff -u - "$work/results" || fail "the JSON results differ from the expected ones"
  restart_check_gauges
}

# watch with one gauge per branch: each is updated once; its return from the
# restart (late or not, with or without its serial number) is no new plug.
# The gauges are plugged in first (watch takes up those it finds as plugged
# in), as plug counts the nodes, which the restarting gauges take away.
scenario_restart_watch() {
  restart_plug_all
  "$ovgauge" --json watch >"$work/out" 2>"$work/err" &
  local watchPid=$!
  results_at_least() { [ "$(grep -c . "$work/out")" -ge "$1" ]; }
  wait_until 120 results_at_least "${#restart_branches[@]}" || fail "not every gauge was updated"
  # The late gauge is back after the watch gave up waiting for it; a second
  # run would begin at once.
  wait_until 60 grep -q ' plugged after the restart$' "$work/late.log" || fail "the late gauge did not come back"
  sleep 5
  kill -TERM "$watchPid"
  wait "$watchPid" && status=0 || status=$?
  sed 's/^/  out: /' "$work/out"
  sed 's/^/  err: /' "$work/err"
  echo "  exit status $status"
  json_results "$work/out" | sort >"$work/results"
  restart_expected_json | diff -u - "$work/results" || fail "the JSON results differ from the expected ones"
  [ "$(summary_rows '^OVG-VM-00')" -eq "${#restart_branches[@]}" ] || fail "the summary counts another plug"
  restart_check_gauges
}
