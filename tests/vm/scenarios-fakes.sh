# Scenarios of the fake gauges' one language, sourced by guest.sh beside
# scenarios.sh.

# A gauge described once (tests/gauges/same-everywhere.gauge) and run here as
# ovgauge --simulate and ovgauge.exe under Wine run it: identified with its
# serial number and boot-loader version; its power cut as the fourth BIOS
# block is programmed, the device off the bus and made again half a second
# later; the next update finds it without a BIOS and brings it back whole.
scenario_same_everywhere() {
  plug a "$(cat "$OVG_SOURCE/tests/gauges/same-everywhere.gauge")"
  run_ovgauge info
  expect_status 0
  expect_out "Gauge OVG-SAME-0001"
  expect_out "Bootloader:   v1.3"
  run_ovgauge update
  expect_status 1
  expect_err "Biosflash Program Error"
  grep -q ' power cut$' "$work/a.log" || fail "the gauge's power was not cut"
  run_ovgauge update --wait 30
  expect_status 0
  expect_out "Gauge OVG-SAME-0001: bootloader v1.3, BIOS NO BIOS"
  expect_out "Update complete."
  grep -q ' plugged with the power back$' "$work/a.log" || fail "the gauge did not come back with its power"
  unplug a
  holds_carried a
  closed_last a
}
