#!/usr/bin/env bash
# Takes the Linux window's screenshots into docs/: without gauge, with a gauge
# identified and during an update, at 96 and 192 dpi (device-pixel ratios 1
# and 2), by the layout tests under Qt's offscreen platform; with a gauge
# identified on a dark and a high-contrast palette by the contrast tests; and
# the three states on Wayland, under a headless compositor.
# Usage: bash tests/qt/make-screenshots.sh [BUILD_DIR]   (default build/linux)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build/linux}
tests=$build/tests/qt/ovg_qt_layout_tests
for factor in 1 2; do
  OVG_QT_SCREENSHOT_DIR="$root/docs" QT_QPA_PLATFORM=offscreen QT_SCALE_FACTOR=$factor \
    "$tests" --gtest_filter='*Screenshots*:*EveryTextReads*' --gtest_brief=1
done
OVG_QT_SCREENSHOT_DIR="$root/docs" bash "$root/tests/qt/under-weston.sh" \
  "$tests" --gtest_filter='*Screenshots*' --gtest_brief=1
ls "$root"/docs/screenshot-linux-*.png
