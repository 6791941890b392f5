#!/usr/bin/env bash
# The window benchmark on each display in turn, its figures side by side:
# Qt's offscreen platform, X11 (Xvfb) and Wayland (a headless weston).
# Usage: bench/gui-bench.sh [RUNS] (default 3); needs the linux preset built
# with ovg_gui_bench.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bench=$root/build/linux/bench/ovg_gui_bench
runs=${1:-3}
[ -x "$bench" ] || { echo "build it first: cmake --build --preset linux --target ovg_gui_bench" >&2; exit 2; }
figure() { sed -n "s/^$1: //p" <<<"$2" | head -n 1; }
printf '%-10s %-4s %-10s %-12s %-10s %s\n' display run start memory idle 'graphics libraries'
for display in offscreen x11 wayland; do
  for run in $(seq 1 "$runs"); do
    case $display in
      offscreen) output=$(QT_QPA_PLATFORM=offscreen "$bench" 2>&1) ;;
      x11) output=$(env -u WAYLAND_DISPLAY xvfb-run -a -s "-screen 0 1280x1024x24" "$bench" 2>&1) ;;
      wayland) output=$(bash "$root/tests/qt/under-weston.sh" "$bench" 2>&1) ;;
    esac
    printf '%-10s %-4s %-10s %-12s %-10s %s\n' "$display" "$run" \
      "$(figure 'start to painted window with the gauge listed' "$output")" \
      "$(figure 'resident memory after the update' "$output")" \
      "$(figure 'processor time in 10 s of an idle window' "$output")" \
      "$(figure 'graphics libraries mapped' "$output")"
  done
done
