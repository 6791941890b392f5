#!/usr/bin/env bash
# Runs a command with Qt on Wayland: a headless weston compositor on a socket
# of its own, in a runtime folder of its own, for as long as the command runs.
# Exits 77 (a skip for CTest) where weston or Qt's Wayland platform is absent
# (scripts/install-deps.sh installs both).
# Usage: under-weston.sh COMMAND [ARG...]
set -uo pipefail
if ! command -v weston >/dev/null; then
  echo "SKIP: weston is not installed (Debian package weston); the window is not tried on Wayland"
  exit 77
fi
if ! ls /usr/lib/*/qt6/plugins/platforms/libqwayland-generic.so >/dev/null 2>&1; then
  echo "SKIP: Qt's Wayland platform is not installed (Debian package qt6-wayland)"
  exit 77
fi
runtime=$(mktemp -d)
chmod 700 "$runtime"
socket=ovg-weston
log="$runtime/weston.log"
env -u DISPLAY -u WAYLAND_DISPLAY XDG_RUNTIME_DIR="$runtime" \
  weston --backend=headless-backend.so --socket="$socket" --idle-time=0 --no-config --log="$log" &
weston_pid=$!
cleanup() {
  kill "$weston_pid" 2>/dev/null
  wait "$weston_pid" 2>/dev/null
  rm -rf "$runtime"
}
trap cleanup EXIT
# The socket is there once weston takes clients; weston may also give up.
for _ in $(seq 1 200); do
  [ -S "$runtime/$socket" ] && break
  kill -0 "$weston_pid" 2>/dev/null || { echo "weston ended before it took clients:"; cat "$log"; exit 1; }
  sleep 0.05
done
[ -S "$runtime/$socket" ] || { echo "weston made no socket in 10 s:"; cat "$log"; exit 1; }
env -u DISPLAY XDG_RUNTIME_DIR="$runtime" WAYLAND_DISPLAY="$socket" QT_QPA_PLATFORM=wayland "$@"
