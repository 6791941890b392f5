#!/usr/bin/env bash
# Builds every configuration and runs every test:
#   linux     native GCC build and its tests, with the Debian package's checks
#   windows   mingw-w64 cross build, tests under Wine (GUI tests under Xvfb)
#   repro     the shipped artefacts built a second time elsewhere, compared
#   sanitize  the native tests built with clang, AddressSanitizer and UBSan
#   other-images  the native tests of a build that carries generated images
#             of other sizes and versions than the samples
#   vm        ovgauge and OVGauge_Up.exe against virtual gauges in a QEMU guest,
#             and two of its scenarios from a copy of the checkout under /tmp
#   fuzz      each libFuzzer target for 30 s (scripts/run-fuzzers.sh)
# and ends on one summary line "N passed, N failed".
set -uo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

bash scripts/install-deps.sh || { echo "installing the build dependencies failed"; exit 1; }

results="$root/build/results"
rm -rf "$results"
mkdir -p "$results"
failed_steps=()

run_preset() {
  local preset=$1
  echo "=== $preset: configure and build"
  if ! cmake --preset "$preset" >"$results/$preset-configure.log" 2>&1; then
    cat "$results/$preset-configure.log"
    failed_steps+=("$preset configure")
    return
  fi
  if ! cmake --build --preset "$preset"; then
    failed_steps+=("$preset build")
    return
  fi
  echo "=== $preset: tests"
  if [ "$preset" = windows ]; then
    # The Windows program and its controls need a display: a private Xvfb.
    xvfb-run -a -s "-screen 0 1280x1024x24" \
      ctest --preset "$preset" --output-junit "$results/$preset.xml" || true
  else
    ctest --preset "$preset" --output-junit "$results/$preset.xml" || true
  fi
}

run_preset linux

# The Debian package of ovgauge: the packaging.* tests of the linux suite just
# run build it, check it with lintian and dpkg-deb -c, unpack it into a
# scratch root and run the installed program from there, and check its udev
# rule, service unit, maintainer scripts, completion and manual page; their
# results are in linux.xml. Here: that they ran at all, and the package.
if [ -f "$results/linux.xml" ]; then
  if grep -q '<testcase name="packaging.deb"' "$results/linux.xml"; then
    for deb in build/linux/packages/ovgauge_*.deb; do
      [ -f "$deb" ] && echo "=== package: $deb, $(stat -c %s "$deb") bytes"
    done
  else
    echo "=== package: the linux suite ran no packaging checks"
    failed_steps+=("package checks")
  fi
fi
run_preset windows

# --- reproducibility ---------------------------------------------------------
# The shipped artefacts of the two builds above (Debian packages, Windows
# programs) built once more from a copy of the tree under /tmp, with another
# umask, time zone and time and no compiler cache, and compared byte for byte
# (scripts/repro-check.sh). Each artefact counts through repro.xml; a second
# build that fails counts as a failed step.
echo "=== repro: the shipped artefacts built twice"
if ! bash scripts/repro-check.sh --junit "$results/repro.xml"; then
  [ -f "$results/repro.xml" ] || failed_steps+=("reproducibility")
fi
# --- end of the reproducibility check ----------------------------------------
run_preset sanitize   # the native suite again under AddressSanitizer and UBSan

# The native suite once more, built with a second pair of carried images of
# other sizes and versions (BIOS v1.6 of 40,000 bytes, database v1.1 of
# 200,001 bytes), so that no test leans on the samples' own figures.
run_other_images() {
  local build="$root/build/other-images" images="$root/build/other-images-input"
  echo "=== other-images: generate the images, configure and build"
  mkdir -p "$images"
  if ! cmake --build --preset linux --target make_sample_images >"$results/other-images-generator.log" 2>&1 ||
     ! "$root/build/linux/app/make_sample_images" "$images/BIOS.bin" "$images/FLASH.bin" 40000 1.6 200001 1.1; then
    cat "$results/other-images-generator.log"
    failed_steps+=("other-images generate")
    return
  fi
  if ! cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
       -DOVG_BIOS_IMAGE="$images/BIOS.bin" -DOVG_FLASH_IMAGE="$images/FLASH.bin" \
       >"$results/other-images-configure.log" 2>&1; then
    cat "$results/other-images-configure.log"
    failed_steps+=("other-images configure")
    return
  fi
  if ! cmake --build "$build"; then
    failed_steps+=("other-images build")
    return
  fi
  echo "=== other-images: tests"
  ctest --test-dir "$build" --output-on-failure --output-junit "$results/other-images.xml" || true
}
run_other_images
# --- VM stage --------------------------------------------------------------
# Both tools against virtual gauges on a real kernel HID stack: Debian's
# kernel booted under QEMU from this machine's root file system
# (tests/vm/run-vm-stage.sh). Each scenario counts through vm.xml; a guest
# that cannot boot is a failed case there, never a skip.
echo "=== vm: scenarios in a QEMU guest"
if ! bash tests/vm/run-vm-stage.sh --build "$root/build/linux" --windows "$root/build/windows" \
       --junit "$results/vm.xml"; then
  [ -f "$results/vm.xml" ] || failed_steps+=("vm stage")
fi
# The stage must not depend on where the checkout is: two of its scenarios
# again from a copy under /tmp, built there (tests/vm/run-from-tmp.sh).
echo "=== vm-tmp: the VM stage from a copy of the checkout under /tmp"
if ! bash tests/vm/run-from-tmp.sh --junit "$results/vm-tmp.xml"; then
  [ -f "$results/vm-tmp.xml" ] || failed_steps+=("vm stage from /tmp")
fi
bash tests/vm/run-systemd-guest.sh --build "$root/build/linux" --junit "$results/vm-systemd.xml" || [ -f "$results/vm-systemd.xml" ] || failed_steps+=("systemd guest")
# --- end of the VM stage ----------------------------------------------------

# The fuzz targets, 30 s each; counts as one passed or failed item.
fuzz_passed=0
if bash scripts/run-fuzzers.sh 30; then fuzz_passed=1; else failed_steps+=("fuzz"); fi

# Sum the CTest results of every configuration that ran.
passed=0
failed=0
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
passed=$((passed + fuzz_passed))
for step in "${failed_steps[@]}"; do
  echo "FAILED: $step"
  failed=$((failed + 1))
done
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
