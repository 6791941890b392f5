#!/bin/busybox sh
# PID 1 of the VM stage's initramfs: loads the modules the stage needs, mounts
# the host's root file system (read-only, over virtio-9p) with tmpfs for /tmp,
# /run and /dev/shm, then the results share and the shares of the folders the
# stage reads (/shares: "tag path" lines, each mounted read-only at its host
# path, which may lie under one of those tmpfs), runs the guest script (/script)
# inside it as root and powers the machine off.
/bin/busybox --install -s /bin
export PATH=/bin
mount -t proc proc /proc
mount -t sysfs sys /sys
mount -t devtmpfs dev /dev

# Order matters: each module needs the ones before it.
for m in virtio_ring virtio virtio_pci_legacy_dev virtio_pci_modern_dev virtio_pci \
         netfs fscache 9pnet 9pnet_virtio 9p overlay hid uhid hid-generic; do
  insmod /modules/$m.ko || echo "ovg-vm: cannot load $m"
done

script=$(cat /script)

r=/newroot
mkdir -p $r
# A large msize, so big reads (Wine maps executable sections with one read)
# come back whole.
if mount -t 9p -o trans=virtio,version=9p2000.L,ro,msize=512000,cache=loose hostroot $r; then
  mount -t proc proc $r/proc
  mount -t sysfs sys $r/sys
  mount -t devtmpfs dev $r/dev
  mkdir -p $r/dev/pts $r/dev/shm
  mount -t devpts devpts $r/dev/pts
  mount -t tmpfs shm $r/dev/shm
  mount -t tmpfs tmp $r/tmp
  chmod 1777 $r/tmp
  mount -t tmpfs run $r/run
  mkdir -p $r/tmp/results
  mount -t 9p -o trans=virtio,version=9p2000.L,msize=512000 results $r/tmp/results
  # Where the stage's native guests share out their scenarios (guest.sh).
  mkdir -p $r/tmp/claims
  mount -t 9p -o trans=virtio,version=9p2000.L,msize=512000 claims $r/tmp/claims 2>/dev/null ||
    rmdir $r/tmp/claims
  while read -r tag path; do
    mkdir -p "$r$path" 2>/dev/null
    mount -t 9p -o trans=virtio,version=9p2000.L,ro,msize=512000,cache=loose "$tag" "$r$path" ||
      echo "ovg-vm: cannot mount $path"
  done </shares
  echo "ovg-vm: running $script"
  chroot $r /bin/bash "$script"
  echo "ovg-vm: guest script ended with status $?"
else
  echo "ovg-vm: cannot mount the host's root file system"
fi
sync
poweroff -f
