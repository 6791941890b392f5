# Scenarios of the fake gauges' one language, sourced by guest.sh beside
# scenarios.sh.

# A gauge described once (tests/gauges/same-everywhere.gauge) and run here as
# ovgauge --simulate and ovgauge.exe under Wine run it, in one watch: its
# power cut as the fourth BIOS block is programmed ends the first update (the
# device off the bus and made again half a second later); the watch takes it
# up again without a BIOS and brings it back whole.
scenario_same_everywhere() {
  plug a "$(cat "$OVG_SOURCE/tests/gauges/same-everywhere.gauge")"
  echo "\$ ovgauge --json watch"
  clear_output
  "$ovgauge" --json watch >"$work/out" 2>"$work/err" &
  local watch=$!
  wait_until 60 results_at_least 2 || fail "no second result: $(cat "$work/out" "$work/err")" || { kill -KILL "$watch"; return 1; }
  kill -INT "$watch"
  wait "$watch" || true
  prefixed out "$work/out"
  grep -q ' power cut$' "$work/a.log" || fail "the gauge's power was not cut"
  grep -q ' plugged with the power back$' "$work/a.log" || fail "the gauge did not come back with its power"
  sed -n 1p "$work/out" | grep -qF '"bootloader": "v1.3"' || fail "the first result lacks the boot-loader version"
  json_results "$work/out" >"$work/results"
  sed -n 1p "$work/results" | grep -qx 'OVG-SAME-0001 failed .* Biosflash Program Error' || fail "first result: $(sed -n 1p "$work/results")"
  sed -n 2p "$work/out" | grep -qF '"before": {"bootloader": "v1.3", "bios": "NO BIOS"' || fail "the gauge did not come back without its BIOS"
  sed -n 2p "$work/results" | grep -qx 'OVG-SAME-0001 ok bios,database true 20 OK' || fail "second result: $(sed -n 2p "$work/results")"
  unplug a
  holds_carried a
  closed_last a
}
