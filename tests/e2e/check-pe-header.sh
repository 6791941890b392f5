#!/usr/bin/env bash
# check-pe-header.sh PROGRAM...
#
# Reads each Windows executable's PE headers and checks what the loader
# needs for ASLR and DEP and what a reproducible build needs: the
# DllCharacteristics DYNAMIC_BASE (0x40), HIGH_ENTROPY_VA (0x20, 64-bit
# images) and NX_COMPAT (0x100), base relocations to move the image with
# (present, and not stripped), and a header time stamp of 0.
set -uo pipefail

# number FILE OFFSET BYTES: the little-endian unsigned number at OFFSET.
number() { od -An -t "u$3" -j "$2" -N "$3" --endian=little "$1" | tr -d ' '; }

check() {
  local file=$1 problems=()
  local pe magic coff opt chars dll reloc_size
  pe=$(number "$file" 60 4)
  if [ -z "$pe" ] || [ "$(od -An -c -j "$pe" -N 4 "$file" 2>/dev/null | tr -d ' ')" != 'PE\0\0' ]; then
    echo "$file: FAIL: no PE signature"
    return 1
  fi
  coff=$((pe + 4))
  opt=$((pe + 24))
  magic=$(number "$file" "$opt" 2)
  chars=$(number "$file" $((coff + 18)) 2)
  dll=$(number "$file" $((opt + 70)) 2)
  case "$magic" in
    523) reloc_size=$(number "$file" $((opt + 112 + 5 * 8 + 4)) 4) ;;  # PE32+
    267) reloc_size=$(number "$file" $((opt + 96 + 5 * 8 + 4)) 4) ;;   # PE32
    *) echo "$file: FAIL: unknown optional header magic $magic"; return 1 ;;
  esac
  (( dll & 0x40 )) || problems+=("no DYNAMIC_BASE (ASLR)")
  (( dll & 0x100 )) || problems+=("no NX_COMPAT (DEP)")
  if [ "$magic" = 523 ]; then (( dll & 0x20 )) || problems+=("no HIGH_ENTROPY_VA"); fi
  (( chars & 0x1 )) && problems+=("relocations stripped")
  [ "${reloc_size:-0}" -gt 0 ] || problems+=("no base relocation table")
  local stamp
  stamp=$(number "$file" $((coff + 4)) 4)
  [ "$stamp" = 0 ] || problems+=("time stamp $stamp in the header")
  printf '%s: DllCharacteristics 0x%04x, relocations %d bytes, time stamp %d\n' "$file" "$dll" "$reloc_size" "$stamp"
  if [ ${#problems[@]} -gt 0 ]; then
    local joined
    joined=$(printf '%s; ' "${problems[@]}")
    echo "$file: FAIL: ${joined%; }"
    return 1
  fi
}

status=0
[ $# -gt 0 ] || { echo "usage: $0 PROGRAM..." >&2; exit 2; }
for program in "$@"; do
  check "$program" || status=1
done
exit "$status"
