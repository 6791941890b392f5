# The VM stage's scenarios of one writer per gauge, sourced by guest.sh after
# scenarios.sh (same helpers): two programs on one kernel gauge, and a
# writer killed outright whose lock must not outlive it.

# A second update of a gauge that another one is writing, as a technician
# and the service bench might start them: the first completes, the second is
# refused as busy and sends nothing; the gauge holds the carried images,
# written by one run.
scenario_two_writers() {
  plug a "serial OVG-VM-0001"
  echo "\$ ovgauge --json update & (once it writes the BIOS) ovgauge --json update"
  "$ovgauge" --json update >"$work/out1" 2>"$work/err1" &
  local first=$! s1 s2 busy=2
  wait_until 60 grep -q ' set 2 ok 4 1 ' "$work/a.log" || fail "the first run did not begin the BIOS"
  "$ovgauge" --json update >"$work/out2" 2>"$work/err2" && s2=0 || s2=$?
  wait "$first" && s1=0 || s1=$?
  for n in 1 2; do
    sed "s/^/  out$n: /" "$work/out$n"
    sed "s/^/  err$n: /" "$work/err$n"
  done
  echo "  exit status $s1 and $s2"
  [ "$s1" -eq 0 ] && [ "$s2" -eq 1 ] || fail "exit statuses $s1 and $s2, expected 0 and 1"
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
  plug a "serial OVG-VM-0001"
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

# The service bench over many plugs: "ovgauge watch --json" as the
# unprivileged service user while gauges are plugged in one after another
# (each a new serial number), two in three needing an update, the others up
# to date, and one in five (the long form: one in ten) vanishing in the
# middle of its BIOS. Each plug
# must be handled exactly once (one JSON line, in plug order, with the
# result its kind gives), and the watch's open descriptors and resident
# memory must stay flat. watch_soak is the short form the stage runs;
# watch_soak_long the full one (tests/vm/run-vm-stage.sh watch_soak_long).
# Samples go to watch-soak.csv in the results.
# The short form's ten cycles after its warm-up hold two vanishing gauges,
# two up to date and six updates. It had twenty cycles, the first vanishing
# gauge (the one plug that raised the memory, once) the tenth and the
# warm-up's end, and as many after the warm-up as now. The warm-up ends one
# plug after the first vanishing gauge: the sample right after one may
# catch the heap still holding its buffers (9.5 MB against 7.6 MB after
# every later plug, in one run), which would make a lax mark to measure
# against.
scenario_watch_soak() { watch_soak 16 6 1024 5; }
scenario_watch_soak_long() { watch_soak 300 30 512 10; }

# watch_soak CYCLES WARM KIB VANISH: flat means that, against the sample
# after cycle WARM, the watch holds at most 2 more descriptors after the
# last cycle and at least one of the last five samples has at most KIB more
# resident memory. A leak raises every later sample; a sample taken while
# the heap briefly holds more (a gauge's buffers not yet given back) is one
# sample, and the next is down again. Every VANISH-th gauge vanishes. The
# warm-up covers every kind of plug (the first vanishing gauge is the
# VANISH-th) and the heap's arenas.
watch_soak() {
  local cycles=$1 warm=$2 limit=$3 vanish=$4
  watchPid=
  trap '[ -z "$watchPid" ] || kill -KILL "$watchPid"
        unplug_all
        remove_bench_user' EXIT
  install_bench_user
  clear_output
  setpriv --reuid=ovgbench --regid=nogroup --init-groups "$ovgauge" watch --json >"$work/out" 2>"$work/err" &
  watchPid=$!
  wait_until 60 grep -q '^Watching for gauges' "$work/err" || fail "ovgauge watch did not start"
  local i serial kind expected=$work/expected csv=$out/watch-soak.csv
  : >"$expected"
  echo "cycle,open_fds,rss_kib" >"$csv"
  # Sampled once the watch is idle again: a gauge's thread that is still
  # ending holds its stack and heap for a moment, which is no growth.
  local idle field
  status_field "$watchPid" Threads
  idle=$field
  watch_idle() { status_field "$watchPid" Threads && [ "$field" -le "$idle" ]; }
  sample() {
    wait_until 30 watch_idle || true
    local fds=("/proc/$watchPid/fd/"*)
    status_field "$watchPid" VmRSS
    echo "$1,${#fds[@]},$field" >>"$csv"
  }
  sample 0
  for i in $(seq "$cycles"); do
    serial=$(printf 'OVG-SOAK-%04d' "$i")
    # The watch may have updated the gauge, and the gauge left the bus (it
    # vanishes, or restarts after its closing command), before plug sees its
    # node: a gauge that never came is caught by the wait for its result.
    if [ $((i % vanish)) -eq 0 ]; then
      kind=vanishes
      plug g "serial $serial; vanish-command 4 1 nth=20" || true
      echo "$serial failed -" >>"$expected"
    elif [ $((i % 3)) -eq 0 ]; then
      kind=up-to-date
      plug g "serial $serial; up-to-date" || true
      echo "$serial ok -" >>"$expected"
    else
      kind=needs-update
      plug g "serial $serial" || true
      echo "$serial ok bios,database" >>"$expected"
    fi
    wait_until 120 results_at_least "$i" || fail "cycle $i ($kind): no result line for $serial"
    unplug g
    sample "$i"
  done
  sleep 2
  kill -TERM "$watchPid"
  wait "$watchPid" && status=0 || status=$?
  watchPid=
  echo "  exit status $status (failed runs make it 1)"
  json_results "$work/out" | cut -d' ' -f1-3 >"$work/results"
  diff -u "$expected" "$work/results" >"$work/diff" || { head -20 "$work/diff"; fail "the JSON lines do not match the plugs one for one"; }
  # Flat after the warm-up (the heap settles within the first 25 plugs of
  # the long form, with the first vanishing gauge of the short one).
  local verdict ok
  verdict=$(awk -F, -v w="$warm" -v limit="$limit" -v last="$cycles" '
       NR == w + 2 { fd = $2; rss = $3 }
       NR == last + 2 { lfd = $2 }
       NR >= last - 2 && NR <= last + 2 { if (lrss == "" || $3 < lrss) lrss = $3 }
       NR > w + 2 { if ($3 > mrss) mrss = $3 }
       END { printf "descriptors %s after cycle %s, %s after the last; resident %s KiB after cycle %s, at least %s KiB in the last five samples (at most %s KiB after the warm-up)", fd, w, lfd, rss, w, lrss, mrss
             exit !(lfd <= fd + 2 && lrss <= rss + limit) }' "$csv") && ok=1 || ok=0
  echo "$verdict"
  [ "$ok" = 1 ] || { cat "$csv"; fail "descriptors or memory grow: $verdict"; }
  echo "$cycles plugs, $(grep -c . "$work/out") JSON lines; first and last samples:"
  sed -n '2p;$p' "$csv"
}
