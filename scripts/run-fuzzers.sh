#!/usr/bin/env bash
# Builds the fuzz preset and runs every fuzz target for a bounded time:
#   scripts/run-fuzzers.sh [--jobs N] [SECONDS]     (default 30 per target)
# With --jobs N, N targets run at a time (default 1), each on one core.
# Each target starts from its committed seed corpus (tests/fuzz/corpus/<t>)
# plus what earlier runs found (build/fuzz/work/<t>). A crash, a sanitizer
# report, a broken invariant or an input that runs longer than 10 s fails the
# run; the input that did it is kept in build/fuzz/findings/ and its path
# printed. Ends on one line "fuzz: N targets, N passed".
set -uo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
jobs=1
if [ "${1:-}" = --jobs ]; then
  jobs=$2
  shift 2
fi
seconds=${1:-30}

source scripts/fuzz-build.sh
fuzz_build "$root" || exit 1

findings="$root/build/fuzz/findings"
mkdir -p "$findings"
# fuzz TARGET: runs one target; prints its verdict, status 0 when it passed.
fuzz() {
  local t=$1 work="$root/build/fuzz/work/$1" log="$root/build/fuzz/$1.log" rc runs
  mkdir -p "$work"
  # -timeout catches hangs; -rss_limit_mb a runaway allocation.
  "$root/build/fuzz/tests/fuzz/$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$findings/$t-" \
    "$work" "$root/tests/fuzz/corpus/$t" >"$log" 2>&1
  rc=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  if [ "$rc" -eq 0 ]; then
    echo "$t: passed (${runs:-?} runs)"
    return 0
  fi
  echo "$t: FAILED (exit $rc), log $log"
  grep -m3 -E 'invariant violated|ERROR: |runtime error' "$log"
  ls -1 "$findings/$t-"* 2>/dev/null | sed 's/^/  input: /'
  return 1
}

passed=0
for ((i = 0; i < ${#targets[@]}; i += jobs)); do
  batch=("${targets[@]:i:jobs}")
  echo "=== fuzz: ${batch[*]} for ${seconds}s"
  pids=()
  for t in "${batch[@]}"; do
    fuzz "$t" >"$root/build/fuzz/$t.verdict" &
    pids+=($!)
  done
  for k in "${!pids[@]}"; do
    wait "${pids[$k]}" && passed=$((passed + 1))
    cat "$root/build/fuzz/${batch[$k]}.verdict"
  done
done
echo "fuzz: ${#targets[@]} targets, $passed passed"
[ "$passed" -eq "${#targets[@]}" ]
