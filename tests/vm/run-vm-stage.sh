#!/usr/bin/env bash
# The VM stage: boots Debian's kernel under QEMU with a small initramfs, the
# host's root file system read-only over virtio-9p as the guest's root, and
# runs tests/vm/guest.sh there as root against virtual gauges made through
# /dev/uhid, so ovgauge (and OVGauge_Up.exe under Wine) reach them through the
# kernel's HID core, hidraw and udev.
#
#   tests/vm/run-vm-stage.sh [--build DIR] [--windows DIR] [--junit FILE]
#                            [--second-guest-after LOCKFILE] [scenario...]
#
# OVG_VM_SECONDS in the environment sets how long a native boot may take
# (default 60 s and 90 s per scenario), e.g. for watch_soak_long.
#
# DIR is the native build (default build/linux, with ovgauge and
# ovg_virtual_gauge built). With --windows (the windows preset's build, with
# OVGauge_Up.exe and ovg_vm_program_run.exe) the Windows program's scenario
# runs too, in a boot of its own. The native scenarios are shared between two
# guests that run side by side; with --second-guest-after, the second guest
# starts only once nothing holds a lock on LOCKFILE (where another guest runs
# beside the stage until then, holding it) or the first guest has ended, and
# takes what the first has not begun. Writes build/vm/results/ (console
# logs, one log per scenario) and, with --junit, a JUnit file with one case
# per scenario. Exits non-zero when a guest cannot be booted or any scenario
# fails, or when no guest ran a scenario asked for.
set -uo pipefail
source_dir=$(cd "$(dirname "$0")/../.." && pwd -P)
build=$source_dir/build/linux
windows=
junit=
after_lock=
scenarios=()
while [ $# -gt 0 ]; do
  case $1 in
    --build) build=$(cd "$2" && pwd -P) || exit 1; shift 2 ;;
    --windows) windows=$(realpath -m "$2"); shift 2 ;;
    --junit) junit=$2; shift 2 ;;
    --second-guest-after) after_lock=$2; shift 2 ;;
    *) scenarios+=("$1"); shift ;;
  esac
done
native=()
wine=()
if [ ${#scenarios[@]} -eq 0 ]; then
  native=(list info update refused_block vanish wait_for_plug two_gauges unprivileged stalled
          every_refused watch_bench restart_serial restart_every restart_watch
          two_writers killed_writer watch_soak same_everywhere)
  native+=(interrupt_kill interrupt_power)
  # The window's scenarios where it is built (Qt 6 found).
  [ ! -x "$build/qt/ovgauge-gui" ] || native+=(gui_update gui_unprivileged)
  [ -z "$windows" ] || wine=(wine_program)
else
  for s in "${scenarios[@]}"; do
    case $s in wine_*) wine+=("$s") ;; *) native+=("$s") ;; esac
  done
fi

vm=$source_dir/build/vm
results=$vm/results
rm -rf "$vm"
mkdir -p "$results" "$vm/initramfs"
started=$(date +%s)

source "$source_dir/tests/vm/stage-common.sh"

# Writes the JUnit file from results.txt, or a failing case when the guest did
# not get as far as its scenarios; prints the verdict and exits.
finish() {
  vm_count vm "$1" "consoles: $results/*/console.log" "$(cat "$results"/*/results.txt 2>/dev/null)"
  cat "$results"/*/stalled-timeout.txt 2>/dev/null
  echo "VM stage: $vm_passed passed, $vm_failed failed, $(($(date +%s) - started)) s"
  [ "$vm_failed" -eq 0 ]
  exit
}

vm_find_boot_tools
for tool in "$build/cli/ovgauge" "$build/tests/vm/ovg_virtual_gauge"; do
  [ -x "$tool" ] || finish "$tool is not built"
done
# Without the Windows program its scenario fails, and the native ones still run.
boot_errors=
if [ ${#wine[@]} -gt 0 ]; then
  for tool in "$windows/app/win32/OVGauge_Up.exe" "$windows/tests/vm/ovg_vm_program_run.exe"; do
    [ -f "$tool" ] || boot_errors+="$tool is not built; "
  done
  command -v wine >/dev/null || boot_errors+="wine is missing; "
  [ -z "$boot_errors" ] || wine=()
fi
echo "VM stage: kernel $kernel, $("$qemu" --version | head -n 1)"

# The initramfs: busybox, the modules and the init script.
modules=/lib/modules/$version/kernel
ird=$vm/initramfs
vm_initramfs_base "$source_dir/tests/vm/init.sh" virtio_ring virtio virtio_pci_legacy_dev virtio_pci_modern_dev \
  virtio_pci netfs fscache 9pnet 9pnet_virtio 9p overlay hid uhid hid-generic
bios=$(sed -n 's/^OVG_BIOS_IMAGE:[A-Z]*=//p' "$build/CMakeCache.txt")
flash=$(sed -n 's/^OVG_FLASH_IMAGE:[A-Z]*=//p' "$build/CMakeCache.txt")

# The folders the guest reads from: the checkout (with build/vm, the Wine
# prefix), the builds and the carried images. The guest mounts its own tmpfs
# on /tmp, /run and /dev/shm, hiding whatever of the host's root lies there, so
# each folder is also shared on its own and mounted at the same path after
# those (init.sh reads the list from /shares): the stage runs from any
# checkout, /tmp included. A folder inside another one needs no share.
folders=("$source_dir" "$build")
for image in "$bios" "$flash"; do
  [ -z "$image" ] || folders+=("$(dirname "$(realpath -m "$image")")")
done
[ ${#wine[@]} -eq 0 ] || folders+=("$windows")
vm_share_folders "${folders[@]}"
printf '%s\n' "$source_dir/tests/vm/guest.sh" >"$ird/script"
(cd "$ird" && find . | cpio -o -H newc --quiet | gzip -1) >"$vm/initramfs.gz" || finish "cannot pack the initramfs"

# A Wine prefix for the guest, made here where Wine runs at full speed:
# Wine's HID bus reads hidraw nodes (not the input layer, nor SDL). The guest
# mounts it read-only under a tmpfs overlay.
prefix=$vm/wineprefix
if [ ${#wine[@]} -gt 0 ]; then
  echo "VM stage: preparing the Wine prefix"
  (
    export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
    key='HKLM\System\CurrentControlSet\Services\winebus'
    wineboot -i >/dev/null 2>&1 &&
      wine reg add "$key" /v DisableHidraw /t REG_DWORD /d 0 /f >/dev/null 2>&1 &&
      wine reg add "$key" /v DisableInput /t REG_DWORD /d 1 /f >/dev/null 2>&1 &&
      wine reg add "$key" /v "Enable SDL" /t REG_DWORD /d 0 /f >/dev/null 2>&1 &&
      wineserver -w
  ) || { boot_errors+="cannot prepare the Wine prefix; "; wine=(); }
fi

# boot NAME SECONDS SCENARIOS [QEMU CPU OPTIONS...]: one guest run.
boot() {
  local name=$1 seconds=$2 list=$3
  shift 3
  local dir=$results/$name
  mkdir -p "$dir"
  chmod 777 "$dir"
  cat >"$dir/env.sh" <<ENV
OVG_SOURCE='$source_dir'
OVG_BUILD='$build'
OVG_WINDOWS='$windows'
OVG_WINEPREFIX='$prefix'
OVG_BIOS='$bios'
OVG_FLASH='$flash'
OVG_SCENARIOS='$list'
OVG_CLAIMS='$guest_claims'
ENV
  echo "=== VM boot '$name': $list"
  timeout "$seconds" "$qemu" -accel tcg "$@" -m 1536 -smp 1 \
    -display none -monitor none -serial stdio -no-reboot \
    -kernel "$kernel" -initrd "$vm/initramfs.gz" \
    -append "console=ttyS0 quiet loglevel=3 panic=-1 no_timer_check" \
    -fsdev local,id=root,path=/,security_model=none,readonly=on,multidevs=remap \
    -device virtio-9p-pci,fsdev=root,mount_tag=hostroot \
    "${share_options[@]}" \
    -fsdev local,id=results,path="$dir",security_model=none \
    -device virtio-9p-pci,fsdev=results,mount_tag=results \
    -fsdev local,id=claims,path="$claims",security_model=none \
    -device virtio-9p-pci,fsdev=claims,mount_tag=claims \
    </dev/null 2>&1 | tee "$dir/console.log"
  local status=${PIPESTATUS[0]}
  if [ "$status" -eq 124 ]; then
    echo "boot '$name' ran out of time ($seconds s)" >"$dir/boot-error"
  elif [ "$status" -ne 0 ]; then
    echo "boot '$name': qemu ended with status $status" >"$dir/boot-error"
  elif ! grep -qx DONE "$dir/results.txt" 2>/dev/null; then
    echo "boot '$name' did not run its scenarios to the end" >"$dir/boot-error"
  fi
}

# TCG: KVM may be present but unusable here (-cpu host aborts on an MSR).
# An emulated CPU on a busy host can miss the kernel's check of the timer
# interrupt at boot, which then panics: no_timer_check leaves it out.
# The "max" CPU model runs the native tools fastest; Wine crashes on it under
# emulation, so its boot keeps QEMU's default model.
# Two lanes of boots run side by side, one emulated CPU each: a native guest
# in the first, the Wine boot and then a native guest in the second (Wine
# under emulation is the slowest to start and the most hurt by a starved
# processor: with --second-guest-after it runs once the other guest is
# gone). Both native guests are given every native scenario, longest first
# (by its seconds in a whole run of the test command; a scenario not listed
# weighs 40), and each runs the next one that neither has begun: a guest
# begins a scenario by making its folder in the claims share, which only one
# can (init.sh mounts it, guest.sh claims). So the two lanes end together
# however late the second starts or however long a scenario takes this time.
# The first lane's console goes to the terminal, the others' only to their
# logs.
declare -A usual=(
  [list]=1 [info]=1 [update]=3 [refused_block]=5 [vanish]=5 [wait_for_plug]=4 [two_gauges]=5
  [unprivileged]=2 [stalled]=10 [every_refused]=7 [watch_bench]=14 [restart_serial]=27
  [restart_every]=25 [restart_watch]=40 [two_writers]=4 [killed_writer]=4 [watch_soak]=52
  [same_everywhere]=6 [interrupt_kill]=64 [interrupt_power]=63
  [gui_update]=17 [gui_unprivileged]=9
)
ordered=$(for s in "${native[@]}"; do echo "${usual[$s]:-40} $s"; done | sort -rn | cut -d' ' -f2 | tr '\n' ' ')
ordered=${ordered% }
claims=$vm/claims
mkdir -p "$claims"
chmod 777 "$claims"
# unclaimed: true while a native scenario is left that no guest has begun.
unclaimed() {
  local s
  for s in $ordered; do [ -d "$claims/$s" ] || return 0; done
  return 1
}
# Time enough for each scenario, so a guest that hangs still ends.
seconds_for() { echo "${OVG_VM_SECONDS:-$((60 + 90 * $1))}"; }
guest_claims=/tmp/claims
[ ${#native[@]} -eq 0 ] || boot native "$(seconds_for ${#native[@]})" "$ordered" -cpu max &
first=$!
if [ -n "$after_lock" ]; then
  # Whichever comes first: the other guest's lock given up, or the first
  # guest's end.
  flock -s "$after_lock" true &
  released=$!
  wait -n "$first" "$released"
  kill "$released" 2>/dev/null
fi
(
  guest_claims=
  [ ${#wine[@]} -eq 0 ] || boot wine 270 "${wine[*]}" >/dev/null
  guest_claims=/tmp/claims
  [ ${#native[@]} -lt 2 ] || ! unclaimed || boot native2 "$(seconds_for ${#native[@]})" "$ordered" -cpu max >/dev/null
) &
second=$!
wait "$first"
wait "$second"
[ ! -f "$results/native2/console.log" ] || sed -n '/^===\|^PASS\|^FAIL/p' "$results/native2/console.log"
[ ${#wine[@]} -eq 0 ] || sed -n '/^===\|^PASS\|^FAIL/p' "$results/wine/console.log"
# Every scenario asked for has its result, whichever guest ran it.
for s in "${native[@]}" "${wine[@]}"; do
  grep -qE "^(PASS|FAIL) $s " "$results"/*/results.txt 2>/dev/null || boot_errors+="no guest ran $s; "
done
for error in "$results"/*/boot-error; do
  [ -f "$error" ] && boot_errors+="$(cat "$error"); "
done
finish "${boot_errors%; }"
