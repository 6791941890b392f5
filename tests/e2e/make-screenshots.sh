#!/usr/bin/env bash
# Captures the main window in three states (no gauge, gauge identified,
# update in progress), on a dark colour scheme and at three display
# densities (96, 144 and 192 dpi) by running the end-to-end scenarios that
# take them, and converts the captures to docs/screenshot-*.png.
# Needs the windows preset built: cmake --build --preset windows
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$(pwd)
shots=$(mktemp -d)
trap 'rm -rf "$shots"' EXIT
export OVG_E2E_SCREENSHOTS="$shots"
# ctest passes this variable on to the test executable, which saves BMP files.
xvfb-run -a -s "-screen 0 1280x1024x24" \
  ctest --test-dir build/windows -R '^e2e_(prefix|start|update|colours|dpi_.*)$' --output-on-failure || true
mkdir -p "$root/docs"
found=0
for bmp in "$shots"/screenshot-*.bmp; do
  [ -f "$bmp" ] || continue
  png="$root/docs/$(basename "${bmp%.bmp}").png"
  convert "$bmp" "$png"
  echo "wrote $png"
  found=$((found + 1))
done
[ "$found" -gt 0 ] || { echo "no screenshots were taken"; exit 1; }
