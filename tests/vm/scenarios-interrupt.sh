# Updates interrupted at chosen reports on the kernel's HID stack, then one
# plain rerun; sourced by guest.sh beside scenarios.sh.
#
# The points are found in a reference update's log (the virtual gauge notes
# every report it answers), so they follow the program's report sequence
# wherever it moves: the key exchange, the BIOS preparation and erase, both
# images' first, middle and last blocks (their data report and their
# programming command), the clock, the contrast and settings, the closing
# command and the status reads that answer the steps that change the flash.
# Each point is taken in three ways:
#   kill     ovgauge is killed (SIGKILL) while the gauge holds the report back;
#            the gauge then acts on it with nobody waiting for the answer
#   withhold the same, but the gauge never sees the report (closing only)
#   power    the gauge loses its power as the report arrives and is back
#            300 ms later with what its flash holds
# After each, one "ovgauge update" must exit 0, the gauge must hold exactly
# the carried images, end with the closing command, and "ovgauge info" show
# the carried versions; where the gauge had already taken the closing command
# the rerun must write no image again.
#
# The stage runs a pick of the points in each way (interrupt_kill,
# interrupt_power); interrupt_kill_all and interrupt_power_all take every
# point in their way.

# interrupt_points: the reference update, and from its log one line per
# point: "group label kind n", n counted from the plug as the gauge counts
# faults. Made once per boot, in $work/points.
interrupt_points() {
  [ ! -s "$work/points" ] || return 0
  plug ref "serial OVG-VM-0001; restart 100"
  if ! "$ovgauge" update >"$work/out" 2>"$work/err"; then
    unplug ref
    fail "the reference update failed: $(cat "$work/err")"
    return 1
  fi
  unplug ref
  awk '
    $2 == "set" && $3 == 2 {
      c++; code = $5; v = $6
      if (dataPending) dataBefore[c] = d
      dataPending = 0; lastCommand = c
      if (code == 1 && v != 0 && v != 5 && !key) key = c
      if (code == 4 && v == 2 && !prepare) prepare = c
      if (code == 14 && !erase) erase = c
      if (code == 4 && v == 1) bios[++nb] = c
      if (code == 6 && (c in dataBefore)) db[++nd] = c
      if (code == 3) clk[++nc] = c
      if (code == 20 && !contrast) contrast = c
      if (code == 5 && v != 256 && !store) store = c
      if (code == 1 && v == 5) closing = c
      next
    }
    $2 == "set" && $3 == 1 { d++; dataPending = 1; next }
    $2 == "get" && $3 == 3 { s++; if (lastCommand && !(lastCommand in statusAfter)) statusAfter[lastCommand] = s; next }
    END {
      if (!key || !prepare || !erase || nb < 3 || nd < 3 || nc < 2 || !contrast || !store || !closing) {
        print "incomplete reference run" > "/dev/stderr"; exit 1
      }
      bm = bios[int((nb + 1) / 2)]; dm = db[int((nd + 1) / 2)]
      print "bios", "key-answer command", key
      print "bios", "bios-prepare-data data-write", dataBefore[prepare]
      print "bios", "bios-prepare command", prepare
      print "bios", "erase command", erase
      print "bios", "erase-status status-read", statusAfter[erase]
      print "bios", "bios-first-data data-write", dataBefore[bios[1]]
      print "bios", "bios-first command", bios[1]
      print "bios", "bios-middle command", bm
      print "bios", "bios-last command", bios[nb]
      print "bios", "bios-last-status status-read", statusAfter[bios[nb]]
      print "database", "database-first-data data-write", dataBefore[db[1]]
      print "database", "database-first command", db[1]
      print "database", "database-middle-data data-write", dataBefore[dm]
      print "database", "database-middle command", dm
      print "database", "database-last command", db[nd]
      print "database", "database-last-status status-read", statusAfter[db[nd]]
      print "end", "clock-first command", clk[1]
      print "end", "clock-last command", clk[nc]
      print "end", "contrast command", contrast
      print "end", "settings command", store
      print "end", "closing command", closing
      print "end", "closing-status status-read", statusAfter[closing]
    }' "$work/ref.log" >"$work/points.new" || fail "no points in the reference log" || return 1
  mv "$work/points.new" "$work/points"
  rm -f "$work/ref.log"
  sed 's/^/  point: /' "$work/points"
}

# settled NAME: the gauge has answered the report it held back (if any), and
# is on the bus and not about to leave it (its last arrival follows its last
# departure and the last closing command it took).
settled() {
  awk '/ stalled / { held = NR }
       / (set|get) [0-9]+ (ok|fail)/ { seen = NR }
       / set 2 ok 1 5 | restarting$| power cut$| vanished$/ { away = NR }
       / plugged/ { back = NR }
       END { exit !((!held || seen > held) && back > away) }' "$work/$1.log"
}

# interrupt_at WAY LABEL KIND N: one interrupted update and its rerun; the
# gauge is gone afterwards whatever happened.
interrupt_at() {
  local result=0
  interrupt_and_rerun "$@" || result=1
  unplug "$1-$2"
  return $result
}
interrupt_and_rerun() {
  local way=$1 label=$2 kind=$3 n=$4 name="$1-$2" fault pid closed writes
  case $way in
    kill) fault="stall $kind $n 1500" ;;
    withhold) fault="withhold $kind $n" ;;
    power) fault="power-cut $kind $n; power-back 300" ;;
  esac
  echo "--- $name: $fault"
  plug "$name" "serial OVG-VM-0001; restart 100; $fault"
  if [ "$way" = power ]; then
    run_ovgauge update
    grep -q ' power cut$' "$work/$name.log" || fail "$name: the power was not cut" || return 1
  else
    clear_output
    "$ovgauge" update >"$work/out" 2>"$work/err" &
    pid=$!
    if ! wait_until 60 grep -qE ' (stalled|withheld) ' "$work/$name.log"; then
      kill -KILL "$pid"
      fail "$name: the update did not reach the point: $(tail -n 3 "$work/err")"
      return 1
    fi
    kill -KILL "$pid"
    wait "$pid" 2>/dev/null || true
    echo "  killed at: $(grep -m1 -E ' (stalled|withheld) ' "$work/$name.log")"
  fi
  wait_until 30 settled "$name" || fail "$name: the gauge did not settle: $(tail -n 3 "$work/$name.log")" || return 1
  wait_nodes 1 || fail "$name: the gauge is not on the bus" || return 1
  closed=$(grep -c ' set 2 ok 1 5 ' "$work/$name.log" || true)
  writes=$(grep -c ' set 1 ok ' "$work/$name.log" || true)
  run_ovgauge update
  expect_status 0 || fail "$name: the rerun failed" || return 1
  expect_out "Update complete." || return 1
  if [ "$closed" -gt 0 ] && [ "$(grep -c ' set 1 ok ' "$work/$name.log")" -ne "$writes" ]; then
    fail "$name: the gauge had taken the closing command, yet the rerun wrote $(($(grep -c ' set 1 ok ' "$work/$name.log") - writes)) data reports"
    return 1
  fi
  run_ovgauge --json info
  expect_status 0 || return 1
  expect_out '"bios": "v1.5", "database": "v1.0"}, "carried"' ||
    fail "$name: the gauge does not show the carried versions" || return 1
  expect_out '"up_to_date": true, "needs_update_again": false' || return 1
  unplug "$name"
  holds_carried "$name" || fail "$name: the gauge does not hold the carried images" || return 1
  closed_last "$name" || fail "$name: the rerun did not end with the closing command" || return 1
}

# interrupt_group WAY LABEL...: the points of those labels (every point with
# "all") in one way.
interrupt_group() {
  local way=$1 g label kind n failed=0
  shift
  interrupt_points || return 1
  while read -r g label kind n; do
    [ "$1" = all ] || [[ " $* " == *" $label "* ]] || continue
    interrupt_at "$way" "$label" "$kind" "$n" || failed=1
  done <"$work/points"
  [ "$failed" -eq 0 ]
}

# The stage's pick: each place of an update interrupted one way or the other,
# both ways at the erase, the first and middle BIOS blocks and the closing
# command; and the closing command also withheld from the gauge.
scenario_interrupt_kill() {
  local failed=0 n
  interrupt_group kill erase bios-first bios-middle bios-last-status database-first-data database-middle \
    database-last clock-first settings closing || failed=1
  n=$(awk '$2 == "closing" { print $4 }' "$work/points")
  interrupt_at withhold closing command "$n" || failed=1
  [ "$failed" -eq 0 ]
}
scenario_interrupt_power() {
  interrupt_group power key-answer bios-prepare erase bios-first bios-middle bios-last database-first \
    database-middle-data database-last-status clock-last contrast closing closing-status
}
# Every point both ways (run by name, with OVG_VM_SECONDS to match).
scenario_interrupt_kill_all() { interrupt_group kill all; }
scenario_interrupt_power_all() { interrupt_group power all; }
