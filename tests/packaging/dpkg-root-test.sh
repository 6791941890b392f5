#!/usr/bin/env bash
# dpkg-root-test.sh DEB
#
# Installs, reinstalls and purges the package with dpkg itself, into an empty
# scratch root (dpkg --root, maintainer scripts run from here with DPKG_ROOT
# set, as when an image is built), so the real maintainer scripts meet the
# real deb-systemd-helper. Installed, the service bench must stay disabled;
# purged, nothing of the package may be left. This machine is not touched:
# with DPKG_ROOT set the scripts leave its users, udev and systemd alone.
set -uo pipefail
deb=$1
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
touch "$root/var/lib/dpkg/status"
# The scratch root has none of the package's dependencies: that is expected.
dpkg_() { dpkg --root="$root" --force-script-chrootless --force-depends --force-not-root --log=/dev/null "$@"; }
failures=0
fail() { echo "FAIL: $*"; failures=1; }
enabled_link="$root/etc/systemd/system/multi-user.target.wants/ovgauge-watch.service"

for pass in install reinstall; do
  dpkg_ -i "$deb" || fail "dpkg -i ($pass) exited $?"
  [ -x "$root/usr/bin/ovgauge" ] || fail "no /usr/bin/ovgauge after dpkg -i ($pass)"
  # A link to the unit as the installed system would see it, dangling here.
  [ -L "$enabled_link" ] && fail "dpkg -i ($pass) enabled the service bench"
  status=$(dpkg-query --admindir="$root/var/lib/dpkg" -W -f='${Status}' ovgauge)
  [ "$status" = "install ok installed" ] || fail "after dpkg -i ($pass) the package is '$status'"
  # The trust store of image signatures: made empty, writable by root alone.
  store=$(find "$root/etc/ovgauge" -mindepth 1 -maxdepth 1 -type d -name keys -printf '%m %p' 2>/dev/null)
  [ "$store" = "755 $root/etc/ovgauge/keys" ] || fail "after dpkg -i ($pass) the trust store is '$store'"
done

dpkg_ --purge ovgauge || fail "dpkg --purge exited $?"
left=$(find "$root" \( -type f -o -type l \) ! -path "$root/var/lib/dpkg/*")
[ -z "$left" ] || fail "dpkg --purge left: $left"
[ ! -e "$root/etc/ovgauge" ] || fail "dpkg --purge left the empty trust store"

[ "$failures" -eq 0 ] && echo "installed twice and purged with dpkg in a scratch root; the service bench stayed disabled"
exit "$failures"
