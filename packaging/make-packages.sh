#!/usr/bin/env bash
# make-packages.sh CPACK CONFIG DIR
#
# Makes the Debian packages of every shipped program with CPack into DIR,
# the same bytes whoever builds them, wherever and whenever: CPack takes the
# time of every file and archive member from SOURCE_DATE_EPOCH and makes
# root their owner; the umask fixes the modes of what it creates. Packages
# of an earlier version go first.
#
# The debug-symbol packages (*-dbgsym_*.ddeb) are then mended: CPack lists
# their files in md5sums by their path in the build folder (so the package
# would change with the folder, and debsums could not check it), and the
# debug files keep the programs' execute bits. dpkg-deb rebuilds each with
# paths relative to the root, modes 0644, root as owner and the same times.
set -euo pipefail
cpack=$1 config=$2 dir=$3
: "${SOURCE_DATE_EPOCH:?make-packages.sh needs SOURCE_DATE_EPOCH}"
umask 022
rm -f "$dir"/*.deb "$dir"/*.ddeb
"$cpack" --config "$config"

shopt -s nullglob
for ddeb in "$dir"/*.ddeb; do
  tree=$(mktemp -d)
  dpkg-deb -R "$ddeb" "$tree"
  sed -i 's|^\([0-9a-f]*  \).*/\(usr/lib/debug/\)|\1\2|' "$tree/DEBIAN/md5sums"
  chmod 0755 "$tree"
  find "$tree/usr" -type f -exec chmod 0644 {} +
  dpkg-deb --root-owner-group -Zgzip -b "$tree" "$ddeb" >/dev/null
  rm -rf "$tree"
  echo "CPack: - package: $ddeb mended"
done
