#!/usr/bin/env bash
# lintian-test.sh DEB
#
# Lintian's verdict on a package: no error and no warning. Each package's one
# override (an initial upload closing no bug) is in its lintian-overrides
# (packaging/, packaging/gui/), with the reason; informational notes are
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
echo "lintian: no error, no warning"
