#!/usr/bin/env bash
# The VM stage from a copy of this checkout under /tmp, built there: the guest
# mounts its own tmpfs on /tmp, /run and /dev/shm over the host's, and must
# still find the checkout, its build and the carried images. Two quick
# scenarios (list, update) show it.
#
#   tests/vm/run-from-tmp.sh [--junit FILE]
#
# Exits non-zero when the copy cannot be built or the stage fails; the copy is
# removed afterwards unless something failed.
set -uo pipefail
source_dir=$(cd "$(dirname "$0")/../.." && pwd -P)
stage_options=()
[ "${1:-}" != --junit ] || stage_options=(--junit "$(realpath -m "$2")")

copy=$(mktemp -d /tmp/ovgauge-vm-copy.XXXXXX) || exit 1
echo "VM stage from a copy: $copy"
# The working tree as it is, without its builds and history.
tar -C "$source_dir" --exclude=./.git --exclude=./build --exclude='./build-*' -cf - . |
  tar -C "$copy" -xf - || { echo "cannot copy the checkout to $copy"; exit 1; }
log=$copy/build-copy.log
# Where the build goes through a compiler cache, paths inside the copy count
# relative to it, so that it meets the objects of the checkout's own build.
export CCACHE_BASEDIR=$copy
if ! (cd "$copy" && cmake --preset linux -DOVG_BUILD_PACKAGE=OFF &&
        cmake --build build/linux --target ovgauge ovg_virtual_gauge) >"$log" 2>&1; then
  tail -n 30 "$log"
  echo "cannot build the copy in $copy (log: $log)"
  exit 1
fi
if bash "$copy/tests/vm/run-vm-stage.sh" --build "$copy/build/linux" "${stage_options[@]}" list update; then
  rm -rf "$copy"
else
  echo "the copy is kept: $copy (logs in build/vm/results/)"
  exit 1
fi
