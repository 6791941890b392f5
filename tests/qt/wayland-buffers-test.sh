#!/usr/bin/env bash
# On Wayland the window keeps to shared-memory buffers: started as the
# program starts it, nothing of a GL stack is mapped once the window is
# painted, and Qt's answer to the setting is not shown. Where the user names
# Qt's EGL integration, the choice stands, and the same check sees EGL's
# vendor library come in (so a check that sees nothing is not blind).
# Exits 77 (a skip) where weston or Qt's Wayland platform is absent.
# Usage: wayland-buffers-test.sh BENCH
set -uo pipefail
here=$(dirname "$0")
bench=$1
fail=0
run() {
  output=$(timeout 120 bash "$here/under-weston.sh" "$bench" --stop-after start 2>&1)
  status=$?
  printf '%s\n' "$output"
  [ "$status" -ne 77 ] || exit 77
  [ "$status" -eq 0 ] || { echo "FAIL: exit status $status"; fail=1; }
}

echo "--- as the program starts it"
run
grep -q '^platform wayland$' <<<"$output" || { echo "FAIL: not on Wayland"; fail=1; }
grep -q '^graphics libraries mapped: none$' <<<"$output" || { echo "FAIL: a GL stack is mapped"; fail=1; }
grep -q 'client buffer integration' <<<"$output" && { echo "FAIL: Qt's answer to the setting is shown"; fail=1; }

echo "--- with the user's choice of EGL"
export QT_WAYLAND_CLIENT_BUFFER_INTEGRATION=wayland-egl
run
grep -q '^graphics libraries mapped: .*libEGL_mesa' <<<"$output" ||
  { echo "FAIL: the user's choice did not stand, or the check cannot see EGL's vendor"; fail=1; }
exit $fail
