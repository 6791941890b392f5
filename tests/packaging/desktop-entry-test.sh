#!/usr/bin/env bash
# desktop-entry-test.sh ROOT APP_ID SOURCE_DIR
#
# The window's desktop integration as the package installs it into the
# scratch root ROOT (both packages unpacked there): the AppStream component
# APP_ID launches a desktop entry of the package; desktop-file-validate and
# appstreamcli pass without a warning; the entry starts a program the package
# carries; its icon is in the hicolor theme as SVG and as PNGs whose pixel
# size is their folder's, without a time chunk (a rebuild gives the same
# bytes); the component offers itself for the gauge's USB IDs as the udev
# rule matches them, and its screenshot is a file of the repository.
set -uo pipefail
root=$1 id=$2 source=$3
metainfo=$root/usr/share/metainfo/$id.metainfo.xml
failures=0
fail() { echo "FAIL: $*"; failures=1; }

[ -f "$metainfo" ] || { echo "FAIL: no $metainfo"; exit 1; }
# launchable, modalias and screenshot, one per line.
component=$(/usr/bin/python3 - "$metainfo" <<'PY'
import sys, xml.etree.ElementTree as ET
c = ET.parse(sys.argv[1]).getroot()
print(c.findtext("launchable[@type='desktop-id']") or "-")
print(" ".join(m.text for m in c.findall("provides/modalias")) or "-")
print(c.findtext("screenshots/screenshot[@type='default']/image") or "-")
PY
) || { echo "FAIL: cannot read $metainfo"; exit 1; }
{ read -r launchable; read -r modalias; read -r screenshot; } <<<"$component"
desktop=$root/usr/share/applications/$launchable
[ -f "$desktop" ] || { echo "FAIL: the component launches $launchable; there is no $desktop"; exit 1; }

# Hints (advice on categories) are shown; errors and warnings fail.
report=$(desktop-file-validate "$desktop" 2>&1) || fail "desktop-file-validate exited $?"
[ -z "$report" ] || echo "$report"
grep -qE ': (error|warning): ' <<<"$report" && fail "desktop-file-validate found errors or warnings"

# The whole installed tree, so the entry's categories and icon count; no
# network: the screenshot's address is checked against the repository below.
appstreamcli validate-tree --no-net --strict --explain "$root" || fail "appstreamcli validate-tree exited $?"

entry() { sed -n "s/^$1=//p" "$desktop"; }
program=$(entry Exec)
program=${program%% *}
[ -x "$root/usr/bin/$program" ] || fail "Exec=$program is not a program the package installs into /usr/bin"
icon=$(entry Icon)
hicolor=$root/usr/share/icons/hicolor
[ -f "$hicolor/scalable/apps/$icon.svg" ] || fail "no scalable icon $icon.svg"
pngs=0
for png in "$hicolor"/*x*/apps/"$icon.png"; do
  [ -f "$png" ] || continue
  pngs=$((pngs + 1))
  folder=$(basename "$(dirname "$(dirname "$png")")")
  size=$(/usr/bin/python3 - "$png" <<'PY'
import struct, sys
data = open(sys.argv[1], "rb").read()
if data[:8] != b"\x89PNG\r\n\x1a\n":
    sys.exit("not a PNG")
chunks, i = [], 8
while i < len(data):
    length, kind = struct.unpack(">I4s", data[i:i + 8])
    chunks.append(kind.decode())
    i += 12 + length
width, height = struct.unpack(">II", data[16:24])
print(f"{width}x{height}", "time" if "tIME" in chunks else "")
PY
  ) || { fail "$png is not a PNG"; continue; }
  [ "${size%% *}" = "$folder" ] || fail "$png is ${size%% *} pixels, its folder says $folder"
  [[ $size == *time ]] && fail "$png has a time chunk"
done
[ "$pngs" -ge 6 ] || fail "only $pngs PNG sizes of $icon"

rule=$root/usr/lib/udev/rules.d/70-orvane-gauge.rules
vendor=$(sed -n 's/.*ATTRS{idVendor}=="\([0-9a-f]*\)".*/\1/p' "$rule" | head -n 1)
product=$(sed -n 's/.*ATTRS{idProduct}=="\([0-9a-f]*\)".*/\1/p' "$rule" | head -n 1)
if [ -z "$vendor" ] || [ -z "$product" ]; then fail "no USB IDs in $rule"; fi
want=$(printf 'usb:v%sp%sd*' "${vendor^^}" "${product^^}")
[ "$modalias" = "$want" ] || fail "the component provides modalias '$modalias', the rule matches $want"
# The address is the home page's copy of the repository's file.
file=docs/${screenshot##*/docs/}
[[ $screenshot == https://*/docs/* ]] || fail "the screenshot $screenshot is not an https address of a file in docs/"
[ -f "$source/$file" ] || fail "the screenshot $screenshot names $file, which the repository does not have"

[ "$failures" -eq 0 ] && echo "$id: desktop entry $launchable and AppStream metadata valid; $program, $icon in SVG and $pngs PNG sizes, screenshot $file"
exit "$failures"
