# The VM stage's scenarios of one writer per gauge, sourced by guest.sh after
# scenarios.sh (same helpers): two programs on one kernel gauge, and a
# writer killed outright whose lock must not outlive it.

# Two updates of one gauge started 0.3 s apart, as a technician and the
# service bench might: one completes, the other is refused as busy and sends
# nothing; the gauge holds the carried images, written by one run.
scenario_two_writers() {
  plug a --serial OVG-VM-0001
  echo "\$ ovgauge --json update & sleep 0.3; ovgauge --json update"
  "$ovgauge" --json update >"$work/out1" 2>"$work/err1" &
  local first=$! s1 s2 busy
  sleep 0.3
  "$ovgauge" --json update >"$work/out2" 2>"$work/err2" && s2=0 || s2=$?
  wait "$first" && s1=0 || s1=$?
  for n in 1 2; do
    sed "s/^/  out$n: /" "$work/out$n"
    sed "s/^/  err$n: /" "$work/err$n"
  done
  echo "  exit status $s1 and $s2"
  if [ "$s1" -eq 0 ] && [ "$s2" -eq 1 ]; then
    busy=2
  elif [ "$s1" -eq 1 ] && [ "$s2" -eq 0 ]; then
    busy=1
  else
    fail "exit statuses $s1 and $s2, expected one 0 and one 1"
  fi
  grep -qF "OVG-VM-0001: the gauge is being updated by another program" "$work/err$busy" ||
    fail "the refused run does not say the gauge is busy"
  grep -qF '"result": "busy"' "$work/out$busy" || fail "the refused run's JSON result is not busy"
  unplug a
  holds_carried a
  closed_last a
  [ "$(runs_of a)" = "1 1" ] || fail "runs begun and ended: $(runs_of a), expected 1 1"
}

# A writer killed outright (SIGKILL) in the middle of the BIOS: its lock
# ends with it, so the next update is not refused and brings the gauge up
# to date.
scenario_killed_writer() {
  plug a --serial OVG-VM-0001
  "$ovgauge" update >"$work/out1" 2>"$work/err1" &
  local pid=$!
  wait_until 60 sh -c "[ \$(grep -c ' set 2 ok 4 1 ' '$work/a.log') -ge 10 ]" ||
    fail "the first run did not reach its tenth BIOS block"
  kill -KILL "$pid"
  wait "$pid" 2>/dev/null || true
  echo "killed the first run after $(grep -c ' set 2 ok 4 1 ' "$work/a.log") BIOS blocks"
  run_ovgauge update
  expect_status 0
  expect_out "Update complete."
  unplug a
  holds_carried a
}
