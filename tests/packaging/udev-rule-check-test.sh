#!/usr/bin/env bash
# The rule syntax check against rules with the mistakes it exists for.
set -uo pipefail
check=$(dirname "$0")/udev-rule-check.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

good='SUBSYSTEM=="hidraw", ATTRS{idVendor}=="16c0", ATTRS{idProduct}=="2aa6", TAG+="uaccess", GROUP="ovgauge", MODE="0660"'
failures=0
# rule | expected message ('' when the rule is good)
cases=(
  "$good|"
  "# a comment|"
  "${good/ATTRS\{idVendor\}==/ATTRS\{idVendor\}=}|can only be matched"
  "${good/TAG+=/TAGS+=}|can only be matched"
  "${good/GROUP=/GROUP==}|can only be assigned"
  "${good/ATTRS\{idProduct\}/ATTRS}|needs an attribute name"
  "${good/SUBSYSTEM/SUBSYTEM}|unknown key SUBSYTEM"
  "${good/\"hidraw\", /\"hidraw\" }|missing comma"
  "${good/\"uaccess\"/\"uaccess}|missing comma before"
  'TAG+="uaccess", GROUP="ovgauge"|without a match'
)
for row in "${cases[@]}"; do
  rule=${row%|*} want=${row##*|}
  printf '%s\n' "$rule" >"$work/70-test.rules"
  message=$(bash "$check" "$work/70-test.rules" 2>&1 >/dev/null)
  status=$?
  if [ -z "$want" ] && [ "$status" -ne 0 ]; then
    echo "FAIL: good rule '$rule' refused: $message"; failures=1
  elif [ -n "$want" ] && { [ "$status" -eq 0 ] || [[ $message != *"$want"* ]]; }; then
    echo "FAIL: rule '$rule': status $status, message '$message'; wanted '$want'"; failures=1
  fi
done
[ "$failures" -eq 0 ] && echo "${#cases[@]} rules judged as expected"
exit "$failures"
