# Scenarios of the fake gauges' one language, sourced by guest.sh beside
# scenarios.sh.

# A gauge described once (tests/gauges/same-everywhere.gauge) and run here as
# ovgauge --simulate and ovgauge.exe under Wine run it: identified with its
# serial number and boot-loader version, its first update refused at the
# fourth BIOS block, the next one complete.
scenario_same_everywhere() {
  plug a "$(cat "$OVG_SOURCE/tests/gauges/same-everywhere.gauge")"
  run_ovgauge info
  expect_status 0
  expect_out "Gauge OVG-SAME-0001"
  expect_out "Bootloader:   v1.3"
  run_ovgauge update
  expect_status 1
  expect_err "Biosflash Program Error"
  run_ovgauge update
  expect_status 0
  expect_out "Update complete."
  unplug a
  holds_carried a
}
