#!/usr/bin/env bash
# The window left open for days, in its long form: OVGauge_Up.exe under Wine
# with the end-to-end stand-ins, CYCLES plug and unplug cycles of two gauges
# (default 1000) and UPDATES full updates among them (default 50), the
# program never restarted. Needs the windows preset built (cmake --build
# --preset windows). Prints the figures (start / after the warm-up / end /
# most) and leaves every sample in build/windows/soak-window.csv, the test's
# output in build/windows/soak-window.log.
#
#   bash scripts/soak-window.sh [CYCLES [UPDATES]]
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/.." && pwd)
build=$source_dir/build/windows
export OVG_SOAK_CYCLES=${1:-1000} OVG_SOAK_UPDATES=${2:-50}
export OVG_SOAK_CSV=$build/soak-window.csv
cd "$build"
status=0
xvfb-run -a -s "-screen 0 1280x1024x24" \
  ctest -R '^e2e_(prefix|soak)$' -V --timeout 7200 >"$build/soak-window.log" 2>&1 || status=$?
grep -E 'cycles|handles|objects|KiB|Failure|cycle [0-9]+:|OK \]|FAILED|tests passed' "$build/soak-window.log"
echo "samples: $OVG_SOAK_CSV, output: $build/soak-window.log"
exit "$status"
