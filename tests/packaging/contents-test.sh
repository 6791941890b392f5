#!/usr/bin/env bash
# contents-test.sh DEB EXPECTED PACKAGE...
#
# The files "dpkg-deb -c" lists are exactly those in EXPECTED, owned by root,
# the programs in /usr/bin executable and everything else not; no file is
# missing and no stray one (a test program, a header, an enabled unit's link)
# slipped in. Each PACKAGE is a dependency with a version: for the libraries
# the program links, the versions dpkg-shlibdeps found, not a hand-written
# list.
set -uo pipefail
deb=$1 expected=$2
shift 2
listing=$(dpkg-deb -c "$deb") || exit 1
failures=0

actual=$(awk '$1 !~ /^d/ {sub(/^\.\//, "/", $6); print $6}' <<<"$listing" | sort)
wanted=$(grep -v '^#' "$expected" | sed '/^$/d' | sort)
if [ "$actual" != "$wanted" ]; then
  echo "dpkg-deb -c differs from $expected (< missing, > not expected):"
  diff <(echo "$wanted") <(echo "$actual") | grep '^[<>]'
  failures=1
fi
while read -r mode owner _ _ _ path; do
  path=${path#.}
  [ "$owner" = root/root ] || { echo "$path is owned by $owner"; failures=1; }
  case $mode in
    d*) want=drwxr-xr-x ;;
    *) if [[ $path == /usr/bin/* ]]; then want=-rwxr-xr-x; else want=-rw-r--r--; fi ;;
  esac
  [ "$mode" = "$want" ] || { echo "$path has mode $mode, wanted $want"; failures=1; }
done <<<"$listing"
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for package in "$@"; do
  [[ ", $depends," == *", $package (>= "* || ", $depends," == *", $package (= "* ]] ||
    { echo "Depends lacks a versioned $package: $depends"; failures=1; }
done
[ "$failures" -eq 0 ] && echo "dpkg-deb -c lists the $(wc -l <<<"$actual") expected files"
exit "$failures"
