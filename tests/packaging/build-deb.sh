#!/usr/bin/env bash
# build-deb.sh BUILD_DIR DEB ROOT [OTHER_DEB...]
#
# Builds the Debian packages from the build tree and unpacks them into the
# scratch root ROOT, where the other checks find the installed files (DEB's
# control files in ROOT/DEBIAN). Nothing is installed into this machine.
set -euo pipefail
build=$1 deb=$2 root=$3
shift 3

rm -f "$deb" "$@"
cmake --build "$build" --target deb
rm -rf "$root"
mkdir -p "$root"
for package in "$deb" "$@"; do
  [ -f "$package" ] || { echo "cpack made no $package" >&2; exit 1; }
  dpkg-deb -x "$package" "$root"
  dpkg-deb -I "$package"
  echo "$package: $(stat -c %s "$package") bytes, unpacked into $root"
done
dpkg-deb -e "$deb" "$root/DEBIAN"
