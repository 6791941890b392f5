#!/usr/bin/env bash
# lintian-test.sh DEB
#
# Lintian's verdict on a package: no error, no warning and no hardening tag
# at any level (a program built without the hardening flags). Each package's
# one override (an initial upload closing no bug) is in its lintian-overrides
# (packaging/, packaging/gui/), with the reason; other informational notes are
# shown but do not fail.
set -uo pipefail
deb=$1
output=$(lintian --display-info --fail-on error,warning "$1" 2>&1)
status=$?
# lintian warns that it runs as root, which CI does.
grep -v 'running with root privileges is not recommended' <<<"$output"
if [ "$status" -ne 0 ]; then
  echo "lintian found errors or warnings in $deb (status $status)"
  exit 1
fi
hardening=$(grep -E '^[EWIPX]: [^ ]+: hardening-' <<<"$output")
if [ -n "$hardening" ]; then
  echo "lintian found a program built without hardening in $deb:"
  echo "$hardening"
  exit 1
fi
echo "lintian: no error, no warning, no hardening tag"
