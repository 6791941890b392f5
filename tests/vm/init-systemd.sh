#!/bin/busybox sh
# The first program of the systemd guest's initramfs: mounts the host's root
# file system read-only over virtio-9p under a tmpfs overlay (what dpkg and
# systemd write in the guest stays in the guest's memory), a tmpfs on /tmp
# with the results share and the stage's folders on it (/shares: "tag path"
# lines), adds the unit that runs the guest script (/script) and the masks
# that keep the host's own services from starting, and hands over to systemd.
/bin/busybox --install -s /bin
export PATH=/bin
mount -t proc proc /proc
mount -t sysfs sys /sys
mount -t devtmpfs dev /dev

# Order matters: each module needs the ones before it.
for m in virtio_ring virtio virtio_pci_legacy_dev virtio_pci_modern_dev virtio_pci \
         netfs fscache 9pnet 9pnet_virtio 9p overlay; do
  insmod /modules/$m.ko || echo "ovg-vm: cannot load $m"
done

script=$(cat /script)
r=/newroot
mkdir -p /lower /rw $r
if ! mount -t 9p -o trans=virtio,version=9p2000.L,ro,msize=512000,cache=loose hostroot /lower; then
  echo "ovg-vm: cannot mount the host's root file system"
  poweroff -f
fi
mount -t tmpfs -o mode=755 rw /rw
mkdir -p /rw/upper /rw/work
if ! mount -t overlay overlay -o lowerdir=/lower,upperdir=/rw/upper,workdir=/rw/work $r; then
  echo "ovg-vm: cannot make the overlay root"
  poweroff -f
fi
mount -t tmpfs -o mode=1777 tmp $r/tmp
mkdir -p $r/tmp/results
mount -t 9p -o trans=virtio,version=9p2000.L,msize=512000 results $r/tmp/results
while read -r tag path; do
  mkdir -p "$r$path" 2>/dev/null
  mount -t 9p -o trans=virtio,version=9p2000.L,ro,msize=512000,cache=loose "$tag" "$r$path" ||
    echo "ovg-vm: cannot mount $path"
done </shares

# The scenarios run once the system is up; their end powers the guest off,
# after the journal is kept beside the results.
units=$r/etc/systemd/system
cat >$units/ovg-guest.service <<UNIT
[Unit]
Description=VM stage scenarios
After=systemd-udevd.service dbus.service systemd-logind.service systemd-user-sessions.service
Wants=systemd-udevd.service dbus.service systemd-logind.service

[Service]
Type=simple
ExecStart=/bin/bash $script
StandardOutput=journal+console
StandardError=journal+console
ExecStopPost=/bin/sh -c 'journalctl -b --no-pager -o short-monotonic >/tmp/results/journal.txt; sync'
ExecStopPost=/bin/systemctl --force --force poweroff
UNIT
mkdir -p $units/multi-user.target.wants
ln -sf ../ovg-guest.service $units/multi-user.target.wants/ovg-guest.service
# What the host runs and a test guest does not need: each would only cost
# boot time under emulation. The journal stays in /run.
for unit in postgresql.service apparmor.service systemd-pstore.service systemd-timesyncd.service \
            e2scrub_reap.service getty@tty1.service serial-getty@ttyS0.service console-getty.service \
            systemd-journal-flush.service systemd-binfmt.service proc-sys-fs-binfmt_misc.automount \
            systemd-update-utmp.service systemd-update-utmp-runlevel.service systemd-random-seed.service \
            ldconfig.service systemd-ask-password-wall.path systemd-tmpfiles-clean.timer \
            apt-daily.timer apt-daily-upgrade.timer dpkg-db-backup.timer e2scrub_all.timer \
            fstrim.timer man-db.timer; do
  ln -sf /dev/null $units/$unit
done
# Generators that systemd runs at its start and at each daemon-reload (some
# fifteen in the systemd guest, its benches' containers not counted) and
# that find nothing to do here: no encrypted, integrity or verity volumes,
# no GPT auto-discovery, resume or system update, no SysV scripts or
# rc.local to wrap, and the host's database clusters. Each takes about
# 0.2 to 0.5 s of the emulated processor; a reload took about 8.8 s with
# them and 5.8 s without. The containers of the benches, on an overlay of
# this root, skip them too. The kernel command line's (systemd.mask=, the
# benches' containers' too), fstab's and the gettys' generators stay.
mkdir -p $r/etc/systemd/system-generators
for generator in postgresql-generator systemd-cryptsetup-generator systemd-gpt-auto-generator \
                 systemd-hibernate-resume-generator systemd-integritysetup-generator \
                 systemd-veritysetup-generator systemd-system-update-generator systemd-sysv-generator \
                 systemd-rc-local-generator; do
  ln -sf /dev/null $r/etc/systemd/system-generators/$generator
done
# The host's root may be a container's: systemd would take the guest for one,
# and invoke-rc.d would start or restart no service.
rm -f $r/.dockerenv $r/usr/sbin/policy-rc.d
# dpkg's trigger would rebuild the manual pages' index at each installation.
rm -f $r/var/lib/man-db/auto-update

mount -o move /dev $r/dev
umount /sys
umount /proc
echo "ovg-vm: starting systemd"
exec switch_root $r /lib/systemd/systemd --unit=multi-user.target
