#!/usr/bin/env bash
# ovg_gui_bench prints no figure for a window that is not shown: with the
# window closed before a measurement, that figure is missing, the reason is
# given and the bench ends with status 1; the figures before it still come.
# Left open, the window stays shown through every measurement: all three
# figures come and the status is 0.
# Usage: bench-guard-test.sh BENCH open|start|update|idle
set -uo pipefail
bench=$1 point=$2
case $point in
  open)
    output=$(QT_QPA_PLATFORM=offscreen timeout 120 "$bench" 2>&1)
    status=$?
    printf '%s\n' "$output"
    fail=0
    [ "$status" -eq 0 ] || { echo "FAIL: exit status $status, expected 0"; fail=1; }
    for line in 'start to painted window' 'resident memory' 'processor time in 10 s'; do
      grep -q "^$line" <<<"$output" || { echo "FAIL: the figure is missing: $line"; fail=1; }
    done
    exit $fail ;;
  start) refused='start to painted window'; figure=start; earlier=() ;;
  update) refused='resident memory'; figure='memory after the update'; earlier=('start to painted window') ;;
  idle) refused='processor time in 10 s'; figure='idle processor time'; earlier=('start to painted window' 'resident memory') ;;
  *) echo "unknown point $point" >&2; exit 2 ;;
esac
output=$(QT_QPA_PLATFORM=offscreen timeout 120 "$bench" --close-before "$point" 2>&1)
status=$?
printf '%s\n' "$output"
fail=0
[ "$status" -eq 1 ] || { echo "FAIL: exit status $status, expected 1"; fail=1; }
grep -q "^$refused" <<<"$output" && { echo "FAIL: printed a figure of a closed window: $refused"; fail=1; }
grep -q "the window is not shown when its $figure would be measured" <<<"$output" ||
  { echo "FAIL: the refusal is not given"; fail=1; }
for line in "${earlier[@]}"; do
  grep -q "^$line" <<<"$output" || { echo "FAIL: the earlier figure is missing: $line"; fail=1; }
done
exit $fail
