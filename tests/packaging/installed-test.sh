#!/usr/bin/env bash
# installed-test.sh ROOT
#
# The program as the package installs it, run from the scratch root: it
# starts with the libraries dpkg-shlibdeps named, reports its version and
# updates a simulated gauge. Every installed program passes Debian's
# hardening-check (PIE, stack protector, fortified functions, RELRO, bind
# now, stack clash and control-flow protection).
set -uo pipefail
root=$1
program="$root/usr/bin/ovgauge"
failures=0

version=$("$program" --version) || { echo "FAIL: ovgauge --version exited $?"; failures=1; }
echo "$version"
[[ $version == ovgauge* ]] || { echo "FAIL: --version printed '$version'"; failures=1; }

"$program" --simulate update || { echo "FAIL: ovgauge --simulate update exited $?"; failures=1; }

# Control-flow protection marks a program only when every object linked into
# it has the mark, the C library's start files included; where those lack
# it (Debian 12's do, so its own programs go unmarked too) that one line
# cannot pass, and is asked for wherever they have it.
start_files=$("${CC:-cc}" -print-file-name=Scrt1.o 2>/dev/null)
cf_option=()
if ! readelf -n "$start_files" 2>/dev/null | grep -q 'x86 feature: IBT, SHSTK'; then
  cf_option=(--nocfprotection)
fi
if command -v hardening-check >/dev/null; then
  for binary in "$root"/usr/bin/*; do
    hardening-check "${cf_option[@]}" "$binary" || { echo "FAIL: $binary is not hardened"; failures=1; }
  done
else
  echo "FAIL: hardening-check not found (Debian package devscripts)"; failures=1
fi

# The manual page as installed is one man can read.
if command -v man >/dev/null; then
  page=$(MANWIDTH=80 man -l "$root/usr/share/man/man1/ovgauge.1.gz" 2>&1) || { echo "FAIL: man cannot read the page"; failures=1; }
  grep -q 'EXIT STATUS' <<<"$page" || { echo "FAIL: the installed manual page has no EXIT STATUS: $page"; failures=1; }
fi
exit "$failures"
