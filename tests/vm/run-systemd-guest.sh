#!/usr/bin/env bash
# The VM stage's systemd guest: boots Debian's kernel under QEMU with systemd
# as init (udev, journald, logind, D-Bus all running as on an installed
# machine), on an overlay of the host's root file system (read-only over
# virtio-9p) and a tmpfs, so that installing and purging the built Debian
# packages inside the guest changes nothing here. guest.sh runs the
# scenarios-systemd.sh scenarios there as a unit of its own.
#
#   tests/vm/run-systemd-guest.sh [--build DIR] [--junit FILE] [scenario...]
#
# OVG_VM_SECONDS in the environment sets how long the guest may take in all
# (default 240 s and 120 s per scenario).
#
# DIR is the native build (default build/linux) with ovgauge,
# ovg_virtual_gauge and the packages (target deb) built. Writes
# build/vm-systemd/results/ (the console log, one log per scenario, the
# guest's journal) and, with --junit, a JUnit file with one case per
# scenario; a guest that cannot boot is a failed case. Exits non-zero when
# the guest cannot be booted or any scenario fails.
set -uo pipefail
source_dir=$(cd "$(dirname "$0")/../.." && pwd -P)
build=$source_dir/build/linux
junit=
scenarios=()
while [ $# -gt 0 ]; do
  case $1 in
    --build) build=$(cd "$2" && pwd -P) || exit 1; shift 2 ;;
    --junit) junit=$2; shift 2 ;;
    *) scenarios+=("$1"); shift ;;
  esac
done
[ ${#scenarios[@]} -gt 0 ] ||
  scenarios=(systemd_install systemd_enable systemd_update systemd_journal systemd_stop systemd_edited_unit
             systemd_signed_images systemd_usb_gauge systemd_usb_ports systemd_seat_user systemd_upgrade systemd_purge systemd_benches
             systemd_power_cut)
# The power cut ends the guest: it runs last, whatever the order asked.
power_cut=no
for i in "${!scenarios[@]}"; do
  [ "${scenarios[$i]}" = systemd_power_cut ] && { power_cut=yes; unset "scenarios[$i]"; }
done
[ "$power_cut" = no ] || scenarios=("${scenarios[@]}" systemd_power_cut)

vm=$source_dir/build/vm-systemd
results=$vm/results
rm -rf "$vm"
mkdir -p "$results" "$vm/initramfs" "$vm/debs"
chmod 777 "$results"
started=$(date +%s)

source "$source_dir/tests/vm/stage-common.sh"

# Writes the JUnit file from results.txt, with a failed case "guest" when the
# guest did not get as far as its scenarios; prints the verdict and exits.
finish() {
  vm_count vm-systemd "$1" "console: $results/console.log" "$(cat "$results/results.txt" 2>/dev/null)"
  grep -m1 -o 'Startup finished in .*' "$results/journal.txt" 2>/dev/null
  echo "systemd guest: $vm_passed passed, $vm_failed failed, $(($(date +%s) - started)) s"
  [ "$vm_failed" -eq 0 ]
  exit
}

vm_find_boot_tools
[ -x /lib/systemd/systemd ] || finish "systemd is not installed here"
for tool in "$build/cli/ovgauge" "$build/tests/vm/ovg_virtual_gauge"; do
  [ -x "$tool" ] || finish "$tool is not built"
done

# The packages as built, and the same packages as a newer version for the
# upgrade: the version in the control file raised, the files the same bytes
# (dpkg still replaces each of them, as it does on any upgrade).
arch=$(dpkg --print-architecture)
debs=()
for name in ovgauge ovgauge-gui; do
  deb=$(ls "$build"/packages/"${name}"_*_"$arch".deb 2>/dev/null | head -n 1)
  if [ -z "$deb" ]; then
    [ "$name" = ovgauge-gui ] && continue
    finish "no $build/packages/ovgauge_*_$arch.deb (build the target deb)"
  fi
  cp "$deb" "$vm/debs/"
  debs+=("$deb")
  tree=$(mktemp -d)
  dpkg-deb -R "$deb" "$tree" || finish "cannot unpack $deb"
  old=$(sed -n 's/^Version: //p' "$tree/DEBIAN/control")
  new="${old%-*}-$((${old##*-} + 1))"
  sed -i "s/^Version: .*/Version: $new/; s/\\(Depends:.*ovgauge (= \\)$old)/\\1$new)/" "$tree/DEBIAN/control"
  mkdir -p "$vm/debs/newer"
  dpkg-deb --root-owner-group -Zgzip -b "$tree" "$vm/debs/newer/${name}_${new}_$arch.deb" >/dev/null ||
    finish "cannot make the newer $name package"
  rm -rf "$tree"
done
echo "systemd guest: kernel $kernel, $("$qemu" --version | head -n 1), packages: ${debs[*]##*/}"

modules=/lib/modules/$version/kernel
ird=$vm/initramfs
vm_initramfs_base "$source_dir/tests/vm/init-systemd.sh" virtio_ring virtio virtio_pci_legacy_dev virtio_pci_modern_dev \
  virtio_pci netfs fscache 9pnet 9pnet_virtio 9p overlay
bios=$(sed -n 's/^OVG_BIOS_IMAGE:[A-Z]*=//p' "$build/CMakeCache.txt")
flash=$(sed -n 's/^OVG_FLASH_IMAGE:[A-Z]*=//p' "$build/CMakeCache.txt")

# The folders the guest reads, each also shared on its own (see
# run-vm-stage.sh): the guest's /tmp is a tmpfs of its own.
folders=("$source_dir" "$build")
for image in "$bios" "$flash"; do
  [ -z "$image" ] || folders+=("$(dirname "$(realpath -m "$image")")")
done
vm_share_folders "${folders[@]}"
printf '%s\n' "$source_dir/tests/vm/guest.sh" >"$ird/script"
(cd "$ird" && find . | cpio -o -H newc --quiet | gzip -1) >"$vm/initramfs.gz" || finish "cannot pack the initramfs"

cat >"$results/env.sh" <<ENV
OVG_SOURCE='$source_dir'
OVG_BUILD='$build'
OVG_WINDOWS=
OVG_WINEPREFIX=
OVG_BIOS='$bios'
OVG_FLASH='$flash'
OVG_SCENARIOS='${scenarios[*]}'
OVG_DEBS='$vm/debs'
ENV

# The power cut's disk: a small ext4 file system of its own, made here; the
# guest mounts it for the watch's --log, and after the guest's reset it is
# read here without a mount (check_power_cut).
disk=()
if [ "$power_cut" = yes ]; then
  truncate -s 16M "$vm/records.img" && mkfs.ext4 -q -F "$vm/records.img" || finish "cannot make the power cut's disk"
  disk=(-drive "file=$vm/records.img,format=raw,if=virtio")
fi

# check_power_cut: the guest was reset right after the gauge's entry reached
# its journal (power-cut.txt: serial, the entry's time, the scenario's start
# and end in the guest's seconds). e2fsck replays the file system's journal
# as a mount after a power cut would; debugfs reads the log: its header and
# the gauge's record, whole (as many fields as the header) with the entry's
# time. Adds the scenario's result to results.txt.
check_power_cut() {
  local why='' serial time begun ended
  if ! read -r serial time begun ended <"$results/power-cut.txt" 2>/dev/null; then
    why="the guest did not reach the power cut: $(tail -n 3 "$results/systemd_power_cut.log" 2>/dev/null | tr '\n' ' ')"
  else
    e2fsck -fy "$vm/records.img" >"$results/e2fsck.txt" 2>&1
    local fsck=$?
    cat "$results/e2fsck.txt"
    if [ "$fsck" -gt 1 ]; then
      why="e2fsck found the file system damaged beyond repair (status $fsck)"
    else
      debugfs -R 'cat /bench.log' "$vm/records.img" >"$results/power-cut-bench.log" 2>/dev/null
      cat "$results/power-cut-bench.log"
      why=$(python3 - "$results/power-cut-bench.log" "$serial" "$time" 2>&1 <<'PY'
import csv, sys
path, serial, time = sys.argv[1:]
rows = list(csv.reader(open(path, newline="")))
if not rows:
    sys.exit("the log is empty after the power cut: the record was lost")
header = rows[0]
if "date" not in header or "serial" not in header:
    sys.exit(f"the log's first line is no header: {header}")
mine = [r for r in rows[1:] if len(r) > header.index("serial") and r[header.index("serial")] == serial]
if len(mine) != 1:
    sys.exit(f"{len(mine)} records of {serial} after the power cut, among {len(rows) - 1}")
if len(mine[0]) != len(header):
    sys.exit(f"the record has {len(mine[0])} fields under a header of {len(header)}: {mine[0]}")
if mine[0][header.index("date")] != time:
    sys.exit(f"the record's date {mine[0][header.index('date')]!r} is not its entry's time {time!r}")
PY
      )
      [ -z "$why" ] || why=${why//$'\n'/ }
    fi
  fi
  local secs
  secs=$(awk -v a="${begun:-0}" -v b="${ended:-0}" 'BEGIN { printf "%.1f", b - a }')
  if [ -z "$why" ]; then
    echo "PASS systemd_power_cut $secs" >>"$results/results.txt"
  else
    echo "FAIL systemd_power_cut $secs: $why" >>"$results/results.txt"
  fi
  echo DONE >>"$results/results.txt"
}

# TCG, as for the other guests: KVM is present here but its guests do not
# boot (-cpu host aborts on an MSR; without it the kernel stops early).
accel=(-accel tcg -cpu max)
seconds=${OVG_VM_SECONDS:-$((240 + 120 * ${#scenarios[@]}))}
echo "=== systemd guest: ${scenarios[*]}"
timeout "$seconds" "$qemu" "${accel[@]}" -m 1536 -smp 1 \
  -display none -monitor none -serial stdio -no-reboot \
  -kernel "$kernel" -initrd "$vm/initramfs.gz" \
  -append "console=ttyS0 quiet loglevel=3 panic=-1 systemd.show_status=error" \
  -fsdev local,id=root,path=/,security_model=none,readonly=on,multidevs=remap \
  -device virtio-9p-pci,fsdev=root,mount_tag=hostroot \
  "${share_options[@]}" \
  -fsdev local,id=results,path="$results",security_model=none \
  -device virtio-9p-pci,fsdev=results,mount_tag=results \
  "${disk[@]}" \
  </dev/null 2>&1 | tee "$results/console.log"
status=${PIPESTATUS[0]}
if [ "$status" -eq 124 ]; then
  finish "the systemd guest ran out of time ($seconds s)"
elif [ "$status" -ne 0 ]; then
  finish "qemu ended with status $status"
fi
[ "$power_cut" = no ] || check_power_cut
if ! grep -qx DONE "$results/results.txt" 2>/dev/null; then
  finish "the systemd guest did not run its scenarios to the end"
fi
finish ""
