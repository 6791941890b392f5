#!/usr/bin/env bash
# A long fuzzing campaign, not part of CI:
#   scripts/fuzz-campaign.sh HOURS [RUNS]      (RUNS: default 10000000)
# Runs every fuzz target at once, each until it has executed RUNS inputs or
# HOURS are up, starting from its committed seed corpus plus the corpus of
# earlier campaigns (build/fuzz/campaign/<t>/corpus, kept between runs). Run
# it niced on a shared machine:  nice -n 19 scripts/fuzz-campaign.sh 1.5
#
# Afterwards it merges into tests/fuzz/corpus/<t> the grown inputs that add
# edge coverage (libFuzzer -merge=1, so only those), and writes the figures of
# this campaign (executions, rate, coverage, findings) between the campaign
# markers of docs/reliability.md. Findings are kept in
# build/fuzz/campaign/findings/. Exit status 1 when any target found one.
#
# The settings-file target writes its files under TMPDIR; the campaign points
# that at a memory-backed folder (/dev/shm) where there is one, so forcing
# each write to the disk does not set that target's pace. The files, the
# replacing write and the reading are the same either way.
set -uo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
hours=${1:?usage: fuzz-campaign.sh HOURS [RUNS]}
runs=${2:-10000000}
seconds=$(awk -v h="$hours" 'BEGIN { printf "%d", h * 3600 }')

source scripts/fuzz-build.sh
fuzz_build "$root" || exit 1

campaign="$root/build/fuzz/campaign"
findings="$campaign/findings"
mkdir -p "$findings"
started=$(date -u '+%Y-%m-%d %H:%M UTC')
if [ -d /dev/shm ] && [ -w /dev/shm ]; then
  export TMPDIR=/dev/shm
fi
tmpdir=${TMPDIR:-/tmp}
pids=()
for t in "${targets[@]}"; do
  mkdir -p "$campaign/$t/corpus"
  echo "=== campaign: $t, up to $runs runs or ${seconds}s"
  # -timeout catches hangs, -rss_limit_mb a runaway allocation. libFuzzer
  # stops a target at its first finding; the input is kept and reported.
  (
    begin=$(date +%s)
    "$root/build/fuzz/tests/fuzz/$t" -runs="$runs" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix="$findings/$t-" \
      "$campaign/$t/corpus" "$root/tests/fuzz/corpus/$t" >"$campaign/$t.log" 2>&1
    rc=$?
    echo $(($(date +%s) - begin)) >"$campaign/$t.seconds"
    exit $rc
  ) &
  pids+=($!)
done
status=0
for i in "${!targets[@]}"; do
  wait "${pids[$i]}" || status=1
done

table="$campaign/figures.md"
{
  echo "Campaign of $started, \`nice -n 19 scripts/fuzz-campaign.sh $hours $runs\`"
  echo "(all targets at once on $(nproc) cores, TMPDIR=$tmpdir; load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)):"
  echo
  echo "| Target | Executions | Seconds | Executions/s | Coverage (edges) | Features | Corpus kept | Findings |"
  echo "| --- | ---: | ---: | ---: | ---: | ---: | ---: | ---: |"
} >"$table"
for t in "${targets[@]}"; do
  log="$campaign/$t.log"
  executed=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
  last=$(grep -E '^#[0-9]+' "$log" | tail -1)
  cov=$(sed -n 's/.* cov: \([0-9]*\).*/\1/p' <<<"$last")
  ft=$(sed -n 's/.* ft: \([0-9]*\).*/\1/p' <<<"$last")
  found=$(find "$findings" -name "$t-*" | wc -l)
  secs=$(cat "$campaign/$t.seconds" 2>/dev/null)
  # Keep what adds coverage to the committed corpus, and only that: edges,
  # not hit counts (-use_counters=0), so the committed corpus stays small.
  before=$(ls "$root/tests/fuzz/corpus/$t" | wc -l)
  "$root/build/fuzz/tests/fuzz/$t" -merge=1 -use_counters=0 -artifact_prefix="$findings/$t-merge-" \
    "$root/tests/fuzz/corpus/$t" "$campaign/$t/corpus" >"$campaign/$t-merge.log" 2>&1
  after=$(ls "$root/tests/fuzz/corpus/$t" | wc -l)
  echo "| $t | ${executed:-?} | ${secs:-?} | ${rate:-?} | ${cov:-?} | ${ft:-?} | $after (+$((after - before))) | $found |" >>"$table"
done
cat "$table"

doc="$root/docs/reliability.md"
if grep -q '<!-- campaign figures begin -->' "$doc" 2>/dev/null; then
  awk -v table="$table" '
    /<!-- campaign figures begin -->/ { print; while ((getline line < table) > 0) print line; skip = 1; next }
    /<!-- campaign figures end -->/ { skip = 0 }
    !skip { print }' "$doc" >"$doc.new" && mv "$doc.new" "$doc"
  echo "figures written to docs/reliability.md"
fi
exit "$status"
