#!/usr/bin/env bash
# installed-test.sh ROOT
#
# The program as the package installs it, run from the scratch root: it
# starts with the libraries dpkg-shlibdeps named, reports its version and
# updates a simulated gauge.
set -uo pipefail
root=$1
program="$root/usr/bin/ovgauge"
failures=0

version=$("$program" --version) || { echo "FAIL: ovgauge --version exited $?"; failures=1; }
echo "$version"
[[ $version == ovgauge* ]] || { echo "FAIL: --version printed '$version'"; failures=1; }

"$program" --simulate update || { echo "FAIL: ovgauge --simulate update exited $?"; failures=1; }

# The manual page as installed is one man can read.
if command -v man >/dev/null; then
  page=$(MANWIDTH=80 man -l "$root/usr/share/man/man1/ovgauge.1.gz" 2>&1) || { echo "FAIL: man cannot read the page"; failures=1; }
  grep -q 'EXIT STATUS' <<<"$page" || { echo "FAIL: the installed manual page has no EXIT STATUS: $page"; failures=1; }
fi
exit "$failures"
