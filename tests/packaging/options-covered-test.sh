#!/usr/bin/env bash
# The coverage check itself: it must name what a document lacks, and must not
# take "--simulate" for "--simulate-delay" or a command for part of a word.
set -uo pipefail
check=$(dirname "$0")/options-covered.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

help='usage: tool COMMAND
Commands:
  list        list things
  update      update things

Options:
  --serial S  one thing
  --simulate-delay MS  later
'
printf '%s' "$help" >"$work/help"

failures=0
# document text | expected exit status | expected message (empty: none)
cases=(
  $'\\fBlist\\fR update --serial --simulate-delay|0|'
  $'list update --serial|1|lacks --simulate-delay'
  $'list update --serial --simulate|1|lacks --simulate-delay'
  $'list updated --serial --simulate-delay|1|lacks update,'
  $'list update \\-\\-serial \\-\\-simulate\\-delay|0|'
)
for row in "${cases[@]}"; do
  IFS='|' read -r doc want_status want_message <<<"$row"
  printf '%s\n' "$doc" >"$work/doc"
  message=$(bash "$check" "$work/doc" doc -- cat "$work/help" 2>&1 >/dev/null)
  status=$?
  if [ "$status" -ne "$want_status" ] || { [ -n "$want_message" ] && [[ $message != *"$want_message"* ]]; }; then
    echo "FAIL: document '$doc': status $status, message '$message'; wanted $want_status, '$want_message'"
    failures=1
  fi
done

# A help text the check cannot read is an error, not a pass.
printf 'list update\n' >"$work/doc"
if bash "$check" "$work/doc" doc -- echo "no options here" 2>/dev/null; then
  echo "FAIL: a help text without options or commands passed"
  failures=1
fi
exit "$failures"
