#!/usr/bin/env bash
# build-deb.sh BUILD_DIR DEB ROOT
#
# Builds the Debian package from the build tree and unpacks it into the
# scratch root ROOT, where the other checks find the installed files. Nothing
# is installed into this machine.
set -euo pipefail
build=$1 deb=$2 root=$3

rm -f "$deb"
cmake --build "$build" --target deb
[ -f "$deb" ] || { echo "cpack made no $deb" >&2; exit 1; }
rm -rf "$root"
mkdir -p "$root"
dpkg-deb -x "$deb" "$root"
dpkg-deb -e "$deb" "$root/DEBIAN"
dpkg-deb -I "$deb"
echo "$deb: $(stat -c %s "$deb") bytes, unpacked into $root"
