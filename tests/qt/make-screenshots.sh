#!/usr/bin/env bash
# Takes the Linux window's screenshots into docs/: without gauge, with a gauge
# identified and during an update, at 96 and 192 dpi (device-pixel ratios 1
# and 2), by the layout tests under Qt's offscreen platform.
# Usage: bash tests/qt/make-screenshots.sh [BUILD_DIR]   (default build/linux)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build/linux}
for factor in 1 2; do
  OVG_QT_SCREENSHOT_DIR="$root/docs" QT_QPA_PLATFORM=offscreen QT_SCALE_FACTOR=$factor \
    "$build/tests/qt/ovg_qt_layout_tests" --gtest_filter='*Screenshots*' --gtest_brief=1
done
ls "$root"/docs/screenshot-linux-*.png
