# Sourced by the VM stage's guests (run-vm-stage.sh, run-systemd-guest.sh):
# what they boot with and how they count. Each script defines finish(), which
# these helpers call with the reason when the guest cannot be booted.

# Sets kernel, version, qemu and busybox: the newest installed kernel that has
# UHID as a module, the emulator and a statically linked busybox.
vm_find_boot_tools() {
  kernel=
  local k b
  for k in $(ls -v /boot/vmlinuz-* 2>/dev/null | tac); do
    version=${k#/boot/vmlinuz-}
    if [ -r "$k" ] && [ -f "/lib/modules/$version/kernel/drivers/hid/uhid.ko" ]; then
      kernel=$k
      break
    fi
  done
  [ -n "$kernel" ] || finish "no readable /boot/vmlinuz-* with /lib/modules/<version>/kernel/drivers/hid/uhid.ko (install linux-image-amd64)"
  qemu=$(command -v qemu-system-x86_64) || finish "qemu-system-x86_64 is missing (install qemu-system-x86)"
  busybox=
  for b in /bin/busybox /usr/bin/busybox; do
    if [ -x "$b" ] && file -L "$b" | grep -q 'statically linked'; then busybox=$b; break; fi
  done
  [ -n "$busybox" ] || finish "no statically linked busybox (install busybox-static)"
}

# vm_count SUITE BOOT_ERROR WHERE RESULTS: counts the PASS and FAIL lines of
# RESULTS (the guests' results.txt), adds a failed case "guest" when
# BOOT_ERROR is set (WHERE names the console logs to read then), writes the
# JUnit file $junit when one was asked for, prints the PASS and FAIL lines and
# sets vm_passed and vm_failed. $started is the stage's start in seconds.
vm_count() {
  local suite=$1 boot_error=$2 where=$3 all=$4 total=0 failures=0 cases="" line name secs why
  while read -r line; do
    case $line in
      PASS\ *|FAIL\ *)
        read -r _ name secs _ <<<"$line"
        secs=${secs%:}
        total=$((total + 1))
        if [ "${line%% *}" = FAIL ]; then
          failures=$((failures + 1))
          why=$(sed 's/^[^:]*: //; s/&/\&amp;/g; s/</\&lt;/g; s/"/\&quot;/g' <<<"$line")
          cases+="  <testcase classname=\"$suite\" name=\"$name\" time=\"$secs\"><failure message=\"$why\"/></testcase>"$'\n'
        else
          cases+="  <testcase classname=\"$suite\" name=\"$name\" time=\"$secs\"/>"$'\n'
        fi ;;
    esac
  done <<<"$all"
  if [ -n "$boot_error" ]; then
    total=$((total + 1))
    failures=$((failures + 1))
    echo "${suite^^} FAILED: $boot_error ($where)"
    boot_error=$(sed 's/&/\&amp;/g; s/</\&lt;/g; s/"/\&quot;/g' <<<"$boot_error")
    cases+="  <testcase classname=\"$suite\" name=\"guest\"><failure message=\"$boot_error\"/></testcase>"$'\n'
  fi
  if [ -n "$junit" ]; then
    mkdir -p "$(dirname "$junit")"
    {
      echo '<?xml version="1.0" encoding="UTF-8"?>'
      echo "<testsuite name=\"$suite\" tests=\"$total\" failures=\"$failures\" skipped=\"0\" disabled=\"0\" time=\"$(($(date +%s) - started))\">"
      printf '%s' "$cases"
      echo '</testsuite>'
    } >"$junit"
  fi
  grep -E '^(PASS|FAIL)' <<<"$all"
  vm_passed=$((total - failures))
  vm_failed=$failures
}

# vm_share_folders FOLDER...: sets share_options to QEMU's read-only 9p shares
# of the folders, one share each except a folder inside another one, and lists
# them ("TAG FOLDER") in $ird/shares for the guest to mount at the same paths.
vm_share_folders() {
  local folder inside tag shared
  share_options=()
  : >"$ird/shares"
  while read -r folder; do
    [ -d "$folder" ] || continue
    inside=
    while read -r tag shared; do
      case $folder/ in "$shared"/*) inside=1 ;; esac
    done <"$ird/shares"
    [ -z "$inside" ] || continue
    tag=share$(wc -l <"$ird/shares")
    printf '%s %s\n' "$tag" "$folder" >>"$ird/shares"
    # QEMU's option syntax doubles a comma inside a value.
    share_options+=(-fsdev "local,id=$tag,path=${folder//,/,,},security_model=none,readonly=on,multidevs=remap"
                    -device "virtio-9p-pci,fsdev=$tag,mount_tag=$tag")
  done < <(printf '%s\n' "$@" | awk '{ print length, $0 }' | sort -n | cut -d' ' -f2-)
}

# vm_initramfs_base INIT MODULE...: lays out the initramfs in $ird with
# busybox, the kernel modules named (from $modules) and INIT as its init.
vm_initramfs_base() {
  local init=$1 m path
  shift
  mkdir -p "$ird/bin" "$ird/modules" "$ird/proc" "$ird/sys" "$ird/dev"
  cp "$busybox" "$ird/bin/busybox"
  for m; do
    path=$(find "$modules" -name "$m.ko" | head -n 1)
    [ -n "$path" ] || finish "module $m.ko missing under $modules"
    cp "$path" "$ird/modules/"
  done
  cp "$init" "$ird/init"
  chmod 755 "$ird/init"
}
