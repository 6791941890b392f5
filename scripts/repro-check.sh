#!/usr/bin/env bash
# repro-check.sh [--junit FILE] [--keep]
#
# Checks that the shipped artefacts are reproducible: gathers those of this
# tree's builds (build/linux and build/windows, built first if need be),
# builds them a second time from a copy of the tree in another folder under
# /tmp (build folders outside the source tree, another umask, time zone and
# locale, a later time, no compiler cache, SOURCE_DATE_EPOCH the last
# commit's as before) and compares the two sets byte for byte. A difference
# names the file and shows its first differing bytes (and diffoscope's
# report, where diffoscope is installed). Both sets stay in build/repro;
# --junit writes one test case per artefact.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
junit=""
keep=0
while [ $# -gt 0 ]; do
  case $1 in
    --junit) junit=$2; shift 2 ;;
    --keep) keep=1; shift ;;
    *) echo "repro-check.sh: unknown option $1" >&2; exit 2 ;;
  esac
done

results=$root/build/repro
rm -rf "$results"
mkdir -p "$results"
first=$results/first second=$results/second
work=$(mktemp -d /tmp/ovg-repro.XXXXXX)
[ "$keep" = 1 ] || trap 'rm -rf "$work"' EXIT

echo "=== repro: the artefacts of this tree's builds"
if ! bash "$root/scripts/build-artefacts.sh" "$first" >"$results/first.log" 2>&1; then
  tail -30 "$results/first.log"
  echo "repro: building the first set failed (log: $results/first.log)"
  exit 1
fi

# The tree as it stands (committed, changed and new files; nothing ignored),
# in a folder of another name and depth.
echo "=== repro: the second build in $work"
epoch=$(git -C "$root" log -1 --format=%ct)
mkdir -p "$work/copy/of/tree"
(cd "$root" && git ls-files -z --cached --others --exclude-standard |
   xargs -0 -r sh -c 'for f; do [ -e "$f" ] && printf "%s\0" "$f"; done' sh |
   tar --null -T - -cf -) | tar -xf - -C "$work/copy/of/tree"
(
  umask 077
  export SOURCE_DATE_EPOCH=$epoch TZ=Pacific/Kiritimati LC_ALL=C.UTF-8 CCACHE_DISABLE=1
  unset CMAKE_C_COMPILER_LAUNCHER CMAKE_CXX_COMPILER_LAUNCHER
  bash "$work/copy/of/tree/scripts/build-artefacts.sh" "$second" \
    --linux-build "$work/linux-build" --windows-build "$work/windows-build"
) >"$results/second.log" 2>&1
if [ $? -ne 0 ]; then
  tail -30 "$results/second.log"
  echo "repro: building the second set failed (log: $results/second.log)"
  exit 1
fi

# compare NAME: 0 when both sets hold the same bytes under NAME.
compare() {
  local name=$1 a=$first/$1 b=$second/$1
  if [ ! -f "$a" ] || [ ! -f "$b" ]; then
    echo "$name: only in the $([ -f "$a" ] && echo first || echo second) build"
    return 1
  fi
  cmp -s "$a" "$b" && return 0
  echo "$name differs ($(stat -c %s "$a") and $(stat -c %s "$b") bytes); first differing bytes (offset, octal values):"
  cmp -l "$a" "$b" | head -10
  if command -v diffoscope >/dev/null; then
    echo "diffoscope $name:"
    diffoscope --no-progress --text - "$a" "$b" 2>&1 | head -80
  fi
  return 1
}

mapfile -t names < <( (cd "$first" && ls -A; cd "$second" && ls -A) | LC_ALL=C sort -u)
passed=0 failed=0 cases=""
for name in "${names[@]}"; do
  if report=$(compare "$name"); then
    echo "repro: $name identical ($(stat -c %s "$first/$name") bytes, sha256 $(sha256sum "$first/$name" | cut -c1-16)…)"
    passed=$((passed + 1))
    cases+="  <testcase name=\"reproducible $name\" classname=\"repro\"/>"$'\n'
  else
    echo "repro: FAIL: $report"
    failed=$((failed + 1))
    escaped=$(tr -d '\000-\010\013\014\016-\037' <<<"$report" | sed 's/&/\&amp;/g; s/</\&lt;/g; s/>/\&gt;/g')
    cases+="  <testcase name=\"reproducible $name\" classname=\"repro\"><failure message=\"$name differs\">$escaped</failure></testcase>"$'\n'
  fi
done
if [ ${#names[@]} -eq 0 ]; then
  echo "repro: FAIL: no artefacts to compare"
  failed=1
fi
if [ -n "$junit" ]; then
  {
    echo '<?xml version="1.0" encoding="UTF-8"?>'
    echo "<testsuite name=\"repro\" tests=\"$((passed + failed))\" failures=\"$failed\" skipped=\"0\" disabled=\"0\">"
    printf '%s' "$cases"
    echo '</testsuite>'
  } >"$junit"
fi
echo "repro: $passed identical, $failed different"
[ "$failed" -eq 0 ]
