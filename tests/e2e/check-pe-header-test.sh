#!/usr/bin/env bash
# check-pe-header-test.sh PROGRAM
#
# The PE header check on copies of a good program with one thing broken
# each: every copy must be refused, the program itself passed.
set -uo pipefail
here=$(dirname "$0")
program=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# patch FILE OFFSET HEXBYTES: overwrite bytes in place.
patch() { printf "$(sed 's/../\\x&/g' <<<"$3")" | dd of="$1" bs=1 seek="$2" conv=notrunc status=none; }
number() { od -An -t "u$3" -j "$2" -N "$3" --endian=little "$1" | tr -d ' '; }

bash "$here/check-pe-header.sh" "$program" || { echo "FAIL: the good program was refused"; failures=1; }

pe=$(number "$program" 60 4)
opt=$((pe + 24))
dll=$(number "$program" $((opt + 70)) 2)
# name | offset | new little-endian bytes
cases=(
  "no ASLR|$((opt + 70))|$(printf '%04x' $((dll & ~0x40)) | sed 's/\(..\)\(..\)/\2\1/')"
  "no DEP|$((opt + 70))|$(printf '%04x' $((dll & ~0x100)) | sed 's/\(..\)\(..\)/\2\1/')"
  "no high-entropy ASLR|$((opt + 70))|$(printf '%04x' $((dll & ~0x20)) | sed 's/\(..\)\(..\)/\2\1/')"
  "a time stamp|$((pe + 8))|5f3a1b63"
  "no relocation table|$((opt + 112 + 44))|00000000"
  "not a PE file|$pe|4e450000"
)
for case in "${cases[@]}"; do
  IFS='|' read -r name offset bytes <<<"$case"
  copy="$work/broken.exe"
  cp "$program" "$copy"
  patch "$copy" "$offset" "$bytes"
  if bash "$here/check-pe-header.sh" "$copy" >"$work/out" 2>&1; then
    echo "FAIL: a program with $name passed:"; cat "$work/out"; failures=1
  else
    echo "refused a program with $name: $(grep FAIL "$work/out")"
  fi
done
exit "$failures"
