#!/usr/bin/env bash
# Builds every configuration and runs every test:
#   linux     native GCC build and its tests, with the Debian package's checks
#   windows   mingw-w64 cross build, tests under Wine (GUI tests under Xvfb)
#   repro     the shipped artefacts built a second time elsewhere, compared
#   sanitize  the native tests built with clang, AddressSanitizer and UBSan
#   other-images  the native tests of a build that carries generated images
#             of other sizes and versions than the samples
#   vm        ovgauge and OVGauge_Up.exe against virtual gauges in QEMU guests,
#             and two of its scenarios from a copy of the checkout under /tmp
#   fuzz      each libFuzzer target for 20 s (scripts/run-fuzzers.sh)
# and ends on one summary line "N passed, N failed".
#
# The steps run in four lanes side by side, so that both cores stay busy
# while one step waits on emulation, Wine or a test's timer:
#   builds    every compile, one after the other, at a lower priority so that
#             the tests beside them keep their pace; the Windows build first,
#             as its suite and the VM stage after it are the longest chain
#   windows   the Windows suite, then the VM stage (its second guest once the
#             systemd guest has ended: two emulated processors at most)
#   tests     the native configurations' tests once their builds are done
#             (six at a time: they mostly wait), the stage from a copy under
#             /tmp, then fuzzing
#   systemd   the systemd guest, once the native suite has built the packages
# The run is bound by the processor time of all it does more than by any
# chain of steps: the summary says how much of the cores idled, and when.
# The guests' processor time grows with what runs beside them (a starved
# guest's waits look at their condition more often), so no more than two
# run at once.
# A step's output goes to build/results/STEP.log (its end is shown when it
# fails); the summary gives each step's time and processor time.
#
# Shared between configurations: the native build, the build with other
# images and the copy under /tmp compile the same sources with the same
# compiler and flags, so they share one compiler cache (build/ccache, or the
# caller's own ccache); a cached object is the object the compiler makes of
# the same preprocessed source, and the headers generated from the images
# differ between those builds, so what depends on the images is compiled
# anew. The reproducibility check builds without any cache and compares its
# artefacts with the cached build's, byte for byte.
set -uo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
run_started=$(date +%s.%N)

bash scripts/install-deps.sh || { echo "installing the build dependencies failed"; exit 1; }

results="$root/build/results"
steps="$results/steps"
rm -rf "$results"
mkdir -p "$steps"

if [ -z "${CMAKE_CXX_COMPILER_LAUNCHER:-}" ] && command -v ccache >/dev/null; then
  export CMAKE_C_COMPILER_LAUNCHER=ccache CMAKE_CXX_COMPILER_LAUNCHER=ccache
  export CCACHE_DIR=${CCACHE_DIR:-$root/build/ccache}
fi
# Paths below the checkout are hashed relative to the build folder, and the
# folder itself not at all, so that two build folders of one checkout share
# their objects.
export CCACHE_BASEDIR=$root CCACHE_NOHASHDIR=1

# --- steps -------------------------------------------------------------------
# step NAME KIND COMMAND...: runs COMMAND, output in build/results/NAME.log,
# and records its times and status for the summary. KIND says how it counts:
#   build       a failure is a failed step
#   xml:FILE    its cases count through the JUnit file FILE in build/results;
#               a failure that leaves no such file is a failed step
#   item        one passed or failed item
step() {
  local name=$1 kind=$2
  shift 2
  local log=$results/$name.log begin end status
  begin=$(date +%s.%N)
  echo "=== $name: started at $(date +%T)"
  # times, run last in the subshell, gives the processor time of all that
  # the step started and waited for.
  ( "$@"; status=$?; times >"$steps/$name.times"; exit $status ) >"$log" 2>&1
  status=$?
  end=$(date +%s.%N)
  local cpu
  cpu=$(sed -n '2{s/m/ /g;s/s//g;p}' "$steps/$name.times" 2>/dev/null |
        awk '{ printf "%.0f", $1 * 60 + $2 + $3 * 60 + $4 }')
  printf '%s %s %s %s %s\n' "$kind" "$status" "$begin" "$end" "${cpu:-0}" >"$steps/$name"
  local seconds
  seconds=$(awk -v a="$begin" -v b="$end" 'BEGIN { printf "%.0f", b - a }')
  if [ "$status" -eq 0 ]; then
    echo "=== $name: done in ${seconds} s"
  else
    echo "=== $name: ended with status $status after ${seconds} s; the end of $log:"
    tail -n 40 "$log" | sed "s/^/  $name| /"
  fi
  return "$status"
}

# after STEP...: waits until each step has ended; false when one of them did
# not succeed (the step that depends on it is then recorded as not run).
after() {
  local s
  for s; do
    while [ ! -f "$steps/$s" ] && [ ! -f "$steps/$s.notrun" ]; do sleep 1; done
    [ -f "$steps/$s" ] && [ "$(cut -d' ' -f2 "$steps/$s")" = 0 ] || return 1
  done
}

# skip NAME WHY: records a step that could not run because another failed
# (that one is counted; this one is not).
skip() {
  echo "$2" >"$steps/$1.notrun"
  echo "=== $1: not run, $2"
}

build_preset() {
  cmake --preset "$1" && cmake --build --preset "$1"
}

# The native suites wait far more than they compute (on simulated restarts,
# timers, child processes: the native suite took 48 processor seconds in
# 181 s two at a time), so they run six at a time.
native_jobs=6

tests_of() {
  local preset=$1
  if [ "$preset" = windows ]; then
    # The Windows program and its controls need a display: a private Xvfb.
    xvfb-run -a -s "-screen 0 1280x1024x24" ctest --preset "$preset" --output-junit "$results/$preset.xml"
  else
    ctest --preset "$preset" -j "$native_jobs" --output-junit "$results/$preset.xml"
  fi
}

# The Debian package of ovgauge: the packaging.* tests of the linux suite
# build it, check it with lintian and dpkg-deb -c, unpack it into a scratch
# root and run the installed program from there, and check its udev rule,
# service unit, maintainer scripts, completion and manual page; their results
# are in linux.xml. Here: that they ran at all, and the package.
package_checks() {
  grep -q '<testcase name="packaging.deb"' "$results/linux.xml" || {
    echo "the linux suite ran no packaging checks"
    return 1
  }
  for deb in build/linux/packages/ovgauge_*.deb; do
    [ -f "$deb" ] && echo "package: $deb, $(stat -c %s "$deb") bytes"
  done
  return 0
}

# The native suite once more, built with a second pair of carried images of
# other sizes and versions (BIOS v1.6 of 40,000 bytes, database v1.1 of
# 200,001 bytes), so that no test leans on the samples' own figures. The
# generator is the native build's.
other_images_build() {
  local images="$root/build/other-images-input"
  mkdir -p "$images"
  "$root/build/linux/app/make_sample_images" "$images/BIOS.bin" "$images/FLASH.bin" 40000 1.6 200001 1.1 &&
    cmake -S "$root" -B "$root/build/other-images" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DOVG_BIOS_IMAGE="$images/BIOS.bin" -DOVG_FLASH_IMAGE="$images/FLASH.bin" -DOVG_BUILD_BENCHMARKS=OFF &&
    cmake --build "$root/build/other-images"
}

other_images_tests() {
  ctest --test-dir "$root/build/other-images" -j "$native_jobs" --output-on-failure \
    --output-junit "$results/other-images.xml"
}

fuzz_build_only() {
  source scripts/fuzz-build.sh
  fuzz_build "$root"
}

# --- lanes -------------------------------------------------------------------
# Each step that depends on another waits for it with "after"; a further
# step is one more line in the lane it fits (a compile in the builds lane,
# a test run in the tests lane, a guest after the systemd guest).
builds_lane() {
  # Compiles yield to the tests beside them; what a compile starts inherits it.
  renice -n 10 -p "$BASHPID" >/dev/null
  # The Windows build first: its suite and then the VM stage after it are
  # the longest chain of the run.
  step windows-build build build_preset windows
  step linux-build build build_preset linux
  step sanitize-build build build_preset sanitize
  if after linux-build; then
    step other-images-build build other_images_build
  else
    skip other-images-build "the native build failed (its image generator)"
  fi
  step fuzz-build build fuzz_build_only
  # The shipped artefacts of the two builds above (Debian packages, Windows
  # programs) built once more from a copy of the tree under /tmp, with
  # another umask, time zone and time and no compiler cache, and compared
  # byte for byte (scripts/repro-check.sh). It builds the package in the
  # native build folder, as the packaging tests do: after them.
  after linux-tests
  step repro xml:repro.xml bash scripts/repro-check.sh --junit "$results/repro.xml"
}

# The Windows suite, then the VM stage. The Windows suite is the one step at
# the normal priority, so that Wine's timed tests (the settings writers' lock
# waits, the driver's key state) keep about the pace they have beside the
# compiles alone. The guests and the native suites run at nice 5 and the
# compiles at nice 10: the guests are the longer chain (at the compiles'
# priority the two took 671 and 613 s, against about 540 s each at nice 5).
# Two faults of the test harness that only a loaded machine showed are
# mended: a gauge's state that the stand-in saved while the test was reading
# it was lost (Wine, as Windows, does not replace a file that is open), which
# left a finished update uncounted; and a process start that Wine refused
# once (error 1359) is tried again (tests/support/win32/StartProcess.h).
windows_lane() {
  if after windows-build; then
    step windows-tests xml:windows.xml tests_of windows
  else
    skip windows-tests "the Windows build failed"
  fi
  renice -n 5 -p "$BASHPID" >/dev/null
  # Both tools against virtual gauges on a real kernel HID stack: Debian's
  # kernel booted under QEMU from this machine's root file system
  # (tests/vm/run-vm-stage.sh). Each scenario counts through vm.xml; a guest
  # that cannot boot is a failed case there, never a skip. Without the
  # Windows build the stage still runs, and counts the Windows scenario as
  # failed. Its second guest starts once the systemd guest has ended, so that
  # no more than two emulated processors run at once.
  if after linux-build; then
    step vm xml:vm.xml bash tests/vm/run-vm-stage.sh --build "$root/build/linux" \
      --windows "$root/build/windows" --second-guest-after "$steps/systemd.lock" --junit "$results/vm.xml"
  else
    skip vm "the native build failed"
  fi
}

tests_lane() {
  # Everything beside the Windows suite yields to it (see windows_lane).
  renice -n 5 -p "$BASHPID" >/dev/null
  if after linux-build; then
    step linux-tests xml:linux.xml tests_of linux
    step package build package_checks
  else
    skip linux-tests "the native build failed"
  fi
  # The native suite again under AddressSanitizer and UBSan.
  if after sanitize-build; then
    step sanitize-tests xml:sanitize.xml tests_of sanitize
  else
    skip sanitize-tests "the sanitizer build failed"
  fi
  if after other-images-build; then
    step other-images-tests xml:other-images.xml other_images_tests
  else
    skip other-images-tests "the build with other images failed"
  fi
  # The VM stage's scenarios from a copy under /tmp (one guest): the stage
  # does not depend on where the checkout is.
  step vm-tmp xml:vm-tmp.xml bash tests/vm/run-from-tmp.sh --junit "$results/vm-tmp.xml"
  # The fuzz targets, 20 s each; counts as one passed or failed item.
  if after fuzz-build; then
    step fuzz item bash scripts/run-fuzzers.sh --jobs 3 20
  else
    skip fuzz "the fuzz build failed"
  fi
}

# The systemd guest (tests/vm/run-systemd-guest.sh): the service bench
# installed from the packages the native suite's packaging checks built, and
# at its end the guest as the collector of two benches (containers inside it,
# not guests of their own: a further boot would cost the run far more of the
# processor). It is the run's longest step: it starts as soon as the packages
# are there, beside the Windows suite.
systemd_lane() {
  renice -n 5 -p "$BASHPID" >/dev/null
  # Held while the lane runs (the guest inherits it): the VM stage's second
  # guest waits for it.
  exec {held}>"$steps/systemd.lock"
  flock "$held"
  if after linux-tests; then
    step vm-systemd xml:vm-systemd.xml bash tests/vm/run-systemd-guest.sh --build "$root/build/linux" \
      --junit "$results/vm-systemd.xml"
  else
    skip vm-systemd "the native suite, which builds the packages, failed"
  fi
}

# The machine's processor time every 5 s ("time busy idle", in clock ticks of
# all cores together), for the summary's figure of how much the cores idled
# and when.
sample_load() {
  while :; do
    echo "$(date +%s) $(awk '/^cpu / { print $2 + $3 + $4 + $7 + $8 + $9, $5 + $6; exit }' /proc/stat)"
    sleep 5
  done >"$results/load.txt"
}
sample_load &
sampler=$!

builds_lane &
lanes=($!)
systemd_lane &
lanes+=($!)
windows_lane &
lanes+=($!)
tests_lane &
lanes+=($!)
wait "${lanes[@]}"
kill "$sampler" 2>/dev/null
wait "$sampler" 2>/dev/null

# --- summary -----------------------------------------------------------------
# Each step's time, its processor time (what the machine's load does not
# stretch as much), and the cases of the JUnit files.
passed=0
failed=0
failed_steps=()
echo
echo "step                   seconds   cpu s  result"
for file in $(for f in "$steps"/*; do
                 case $(basename "$f") in *.*) ;; *) echo "$(cut -d' ' -f3 "$f") $(basename "$f")" ;; esac
               done | sort -n | cut -d' ' -f2); do
  read -r kind status begin end cpu <"$steps/$file"
  seconds=$(awk -v a="$begin" -v b="$end" 'BEGIN { printf "%.0f", b - a }')
  verdict=ok
  case $kind in
    build) [ "$status" -eq 0 ] || { verdict=FAILED; failed_steps+=("$file"); } ;;
    item) if [ "$status" -eq 0 ]; then passed=$((passed + 1)); else verdict=FAILED; failed_steps+=("$file"); fi ;;
    xml:*) if [ ! -f "$results/${kind#xml:}" ]; then
             verdict="FAILED (no results)"
             failed_steps+=("$file")
           elif [ "$status" -ne 0 ]; then
             verdict="cases failed"
           fi ;;
  esac
  printf '%-20s %8s %7s  %s\n' "$file" "$seconds" "$cpu" "$verdict"
done
for file in "$steps"/*.notrun; do
  [ -f "$file" ] && printf '%-20s %8s %7s  not run: %s\n' "$(basename "$file" .notrun)" - - "$(cat "$file")"
done
total=$(awk -v a="$run_started" -v b="$(date +%s.%N)" 'BEGIN { printf "%.0f", b - a }')
echo "whole run: ${total} s ($(awk -v t="$total" 'BEGIN { printf "%d min %02d s", t / 60, t % 60 }')), load average now $(cut -d' ' -f1-3 /proc/loadavg)"

# The cores' idle time: over the whole run, and minute by minute (in per
# cent of both cores), which shows where a step could still move.
awk -v hz="$(getconf CLK_TCK)" '
  NR == 1 { t0 = $1; b0 = $2; i0 = $3; pt = $1; pi = $3; m = 0; next }
  { while ($1 - t0 >= 60 * (m + 1)) { m++ }
    idle[m] += $3 - pi; span[m] += $1 - pt; pt = $1; pi = $3; last = m; b1 = $2; i1 = $3 }
  END {
    if (NR < 2) exit
    all = (b1 - b0) + (i1 - i0)
    printf "processor: %.0f s busy, %.0f s idle (%.0f%% of the cores idle)\n", (b1 - b0) / hz, (i1 - i0) / hz, all ? 100 * (i1 - i0) / all : 0
    line = "idle by minute (%):"
    for (k = 0; k <= last; k++) {
      cores = span[k] * hz * ncores
      line = line sprintf(" %d", cores ? 100 * idle[k] / cores : 0)
    }
    print line
  }' ncores="$(nproc)" "$results/load.txt" 2>/dev/null

# Sum the CTest results of every configuration that ran.
for xml in "$results"/*.xml; do
  [ -f "$xml" ] || continue
  head=$(tr '\n\t' '  ' <"$xml" | grep -m1 -o '<testsuite [^>]*>')
  tests=$(sed -n 's/.* tests="\([0-9]*\)".*/\1/p' <<<"$head")
  fails=$(sed -n 's/.* failures="\([0-9]*\)".*/\1/p' <<<"$head")
  skipped=$(sed -n 's/.* skipped="\([0-9]*\)".*/\1/p' <<<"$head")
  disabled=$(sed -n 's/.* disabled="\([0-9]*\)".*/\1/p' <<<"$head")
  passed=$((passed + tests - fails - ${skipped:-0} - ${disabled:-0}))
  failed=$((failed + fails))
done
for step_name in "${failed_steps[@]}"; do
  echo "FAILED: $step_name"
  failed=$((failed + 1))
done
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
