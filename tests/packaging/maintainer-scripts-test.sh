#!/usr/bin/env bash
# maintainer-scripts-test.sh CONTROL_DIR USER
#
# Runs the package's postinst, prerm and postrm under /bin/sh with stand-ins
# for adduser, getent, udevadm, systemctl and the deb-systemd helpers that
# record their calls, as dpkg would in a chroot, a container or on a running
# system. The scripts must never fail, create the service user exactly when
# it is missing, and touch udev and systemd only where they run.
set -uo pipefail
control=$1 user=$2

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin"
# udev and systemd stand-ins exit with $STUB_STATUS, to show that their
# failures never fail the package; adduser's would, rightly.
for tool in adduser deluser delgroup udevadm systemctl deb-systemd-helper deb-systemd-invoke; do
  printf '#!/bin/sh\necho "%s $*" >>"%s/calls"\n' "$tool" "$work" >"$work/bin/$tool"
done
printf 'exit "${STUB_STATUS:-0}"\n' | tee -a "$work/bin/udevadm" "$work/bin/systemctl" "$work/bin/deb-systemd-invoke" >/dev/null
# deb-systemd-helper, like the real one on a first installation, says the
# unit was enabled (all its links would be there) and knows no earlier
# installation; $UPGRADE 0 makes it an upgrade of an enabled unit.
printf '[ "$1" = debian-installed ] && exit "${UPGRADE:-1}"\n[ "$2" = was-enabled ] && exit 0\nexit "${STUB_STATUS:-0}"\n' \
  >>"$work/bin/deb-systemd-helper"
# getent answers from $EXISTING ("passwd group", "group" or nothing).
printf '#!/bin/sh\necho "getent $*" >>"%s/calls"\ncase " $EXISTING " in *" $1 "*) echo "$2:x:999:999::/nonexistent:/usr/sbin/nologin"; exit 0;; esac\nexit 2\n' \
  "$work" >"$work/bin/getent"
chmod +x "$work/bin/"*

# Whether udev and systemd run here decides what may be called.
udev_runs=no systemd_runs=no
[ -S /run/udev/control ] && udev_runs=yes
[ -d /run/systemd/system ] && systemd_runs=yes

failures=0
fail() { echo "FAIL: $*"; failures=1; }

# run SCRIPT ARG EXISTING STUB_STATUS DPKG_ROOT: runs the script, returns the
# calls it made in $calls.
run() {
  local script=$1 arg=$2
  : >"$work/calls"
  env -i PATH="$work/bin:/usr/sbin:/usr/bin:/sbin:/bin" EXISTING="$3" STUB_STATUS="$4" DPKG_ROOT="$5" \
    UPGRADE="${UPGRADE:-1}" \
    /bin/sh -e "$control/$script" "$arg" >"$work/out" 2>&1
  status=$?
  calls=$(cat "$work/calls")
  [ "$status" -eq 0 ] || fail "$script $arg (existing '$3', stand-ins exit $4, DPKG_ROOT '$5') exited $status: $(cat "$work/out")"
}
called() { grep -q "^$1" <<<"$calls"; }

# script | argument | existing | stand-ins' exit status | DPKG_ROOT | adduser call expected ('' none)
cases=(
  "postinst|configure||0||adduser --quiet --system --no-create-home --home /nonexistent --group $user"
  "postinst|configure|group|0||adduser --quiet --system --no-create-home --home /nonexistent --ingroup $user $user"
  "postinst|configure|passwd group|0||"
  "postinst|configure|passwd group|1||"
  "postinst|configure||0|/tmp/image|"
  "postinst|abort-upgrade||0||"
  "prerm|remove||1||"
  "postrm|remove||1||"
  "postrm|purge||1||"
  "postrm|purge|passwd group|0||"
  "postrm|purge|passwd group|0|/tmp/image|"
)
for row in "${cases[@]}"; do
  IFS='|' read -r script arg existing stub_status dpkg_root want_adduser <<<"$row"
  run "$script" "$arg" "$existing" "$stub_status" "$dpkg_root"
  what="$script $arg (existing '$existing', DPKG_ROOT '$dpkg_root')"
  if [ -n "$want_adduser" ]; then
    grep -q "^$want_adduser" <<<"$calls" || fail "$what: no '$want_adduser' among: $calls"
  elif called adduser; then
    fail "$what: called adduser though it should not: $calls"
  fi
  if called udevadm && { [ "$udev_runs" = no ] || [ -n "$dpkg_root" ]; }; then
    fail "$what: called udevadm where udev does not run: $calls"
  fi
  if { called systemctl || called deb-systemd-invoke; } && { [ "$systemd_runs" = no ] || [ -n "$dpkg_root" ]; }; then
    fail "$what: called systemctl where systemd does not run: $calls"
  fi
  if [ "$script $arg" = "postinst configure" ] && [ "$udev_runs" = yes ] && [ -z "$dpkg_root" ] \
     && ! grep -q "^udevadm trigger --subsystem-match=hidraw" <<<"$calls"; then
    fail "$what: udev runs here but the hidraw nodes were not triggered: $calls"
  fi
done

# A purge takes the system user and its group away, except in another root
# (DPKG_ROOT), whose users deluser cannot reach; a removal keeps them.
run postrm purge "passwd group" 0 ""
called "deluser --quiet --system $user" || fail "postrm purge did not remove the user $user: $calls"
called "delgroup --quiet --system --only-if-empty $user" || fail "postrm purge did not remove the group $user: $calls"
for args in "remove|" "purge|/tmp/image"; do
  IFS='|' read -r arg dpkg_root <<<"$args"
  run postrm "$arg" "passwd group" 0 "$dpkg_root"
  called "del" && fail "postrm $arg (DPKG_ROOT '$dpkg_root') removed a user or group: $calls"
done
# Only an upgrade restarts a running service bench, for its new program.
run postinst configure "passwd group" 0 ""
called "deb-systemd-invoke try-restart" && fail "postinst restarted the service on a first installation: $calls"
if [ "$systemd_runs" = yes ]; then
  : >"$work/calls"
  env -i PATH="$work/bin:/usr/sbin:/usr/bin:/sbin:/bin" EXISTING="passwd group" STUB_STATUS=0 DPKG_ROOT= UPGRADE=0 \
    /bin/sh -e "$control/postinst" configure 1.5.0-1 >"$work/out" 2>&1 || fail "postinst configure 1.5.0-1 failed: $(cat "$work/out")"
  grep -q "^deb-systemd-invoke try-restart ovgauge-watch.service" "$work/calls" ||
    fail "postinst did not restart the service bench on an upgrade: $(cat "$work/calls")"
fi

# An enabled service bench stays enabled across an upgrade, a disabled one
# disabled: the postinst never enables on its own.
run postinst configure "passwd group" 0 ""
called "deb-systemd-helper enable" && fail "postinst enabled the service bench on its own: $calls"
UPGRADE=0 run postinst configure "passwd group" 0 ""
called "deb-systemd-helper enable" || fail "postinst did not keep the service bench enabled: $calls"

[ "$failures" -eq 0 ] && echo "${#cases[@]} maintainer script runs succeed (udev runs here: $udev_runs, systemd: $systemd_runs)"
exit "$failures"
