#!/usr/bin/env bash
# build-artefacts.sh OUT [--linux-build DIR] [--windows-build DIR]
#
# Builds what the project ships and gathers it in the folder OUT (new or
# empty): every Debian package the CPack configuration makes (with its
# -dbgsym package of debug information) and every Windows program the
# Windows build installs, side by side. Only the shipped targets are built
# ("deb" and "shipped"), no tests. A build folder that is not configured yet
# is configured from the presets "linux" and "windows" without the tests;
# one that is (the test command's) is built as it stands. Defaults:
# build/linux and build/windows of this tree.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:?usage: build-artefacts.sh OUT [--linux-build DIR] [--windows-build DIR]}
shift
linux_build=$root/build/linux
windows_build=$root/build/windows
while [ $# -gt 0 ]; do
  case $1 in
    --linux-build) linux_build=$2; shift 2 ;;
    --windows-build) windows_build=$2; shift 2 ;;
    *) echo "build-artefacts.sh: unknown option $1" >&2; exit 2 ;;
  esac
done

mkdir -p "$out"
out=$(cd "$out" && pwd)
if [ -n "$(ls -A "$out")" ]; then
  echo "build-artefacts.sh: $out is not empty" >&2
  exit 2
fi

configure() {
  local preset=$1 dir=$2
  [ -f "$dir/CMakeCache.txt" ] && return 0
  echo "=== configuring $dir (preset $preset, without tests)"
  (cd "$root" && cmake --preset "$preset" -B "$dir" -DOVG_BUILD_TESTS=OFF >"$out/.configure-$preset.log") ||
    { cat "$out/.configure-$preset.log" >&2; return 1; }
  rm -f "$out/.configure-$preset.log"
}

# gather FILE...: into OUT, refusing two artefacts of one name.
gather() {
  local file
  for file in "$@"; do
    if [ -e "$out/$(basename "$file")" ]; then
      echo "build-artefacts.sh: two artefacts named $(basename "$file")" >&2
      return 1
    fi
    cp -p "$file" "$out/"
  done
}

configure linux "$linux_build"
cmake --build "$linux_build" --target deb
shopt -s nullglob
packages=("$linux_build"/packages/*.deb "$linux_build"/packages/*.ddeb)
[ ${#packages[@]} -gt 0 ] || { echo "build-artefacts.sh: CPack made no package" >&2; exit 1; }
gather "${packages[@]}"

configure windows "$windows_build"
cmake --build "$windows_build" --target shipped
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
cmake --install "$windows_build" --prefix "$stage" >/dev/null
mapfile -t programs < <(find "$stage" -type f | LC_ALL=C sort)
[ ${#programs[@]} -gt 0 ] || { echo "build-artefacts.sh: the Windows build installs nothing" >&2; exit 1; }
gather "${programs[@]}"

echo "=== artefacts in $out:"
(cd "$out" && ls -l)
