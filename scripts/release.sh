#!/usr/bin/env bash
# release.sh [--out DIR] [--allow-untagged] [--allow-dirty]
#
# Builds a release: the shipped artefacts of the tagged commit checked out
# here (the Windows programs, which carry the firmware images, and the Debian
# packages), from a clean export of that commit in a folder of its own, with
# no compiler cache, into one folder with their SHA256SUMS. The default
# folder is build/release/<tag>. A commit without a tag or a tree with
# changes not committed is refused; --allow-untagged and --allow-dirty build
# it anyway (to try the command; such a folder is no release).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out="" allow_untagged=0 allow_dirty=0
while [ $# -gt 0 ]; do
  case $1 in
    --out) out=$2; shift 2 ;;
    --allow-untagged) allow_untagged=1; shift ;;
    --allow-dirty) allow_dirty=1; shift ;;
    -h|--help) sed -n '2,11p' "$0"; exit 0 ;;
    *) echo "release.sh: unknown option $1" >&2; exit 2 ;;
  esac
done
cd "$root"

if ! tag=$(git describe --exact-match --tags HEAD 2>/dev/null); then
  if [ "$allow_untagged" = 0 ]; then
    echo "release.sh: the commit checked out ($(git rev-parse --short HEAD)) has no tag." >&2
    echo "Check out a release tag (git checkout v1.2.3) or tag this commit (git tag -a v1.2.3);" >&2
    echo "--allow-untagged builds it anyway, for trying the command." >&2
    exit 1
  fi
  tag=untagged-$(git rev-parse --short HEAD)
fi
changes=$(git status --porcelain --untracked-files=normal)
if [ -n "$changes" ]; then
  if [ "$allow_dirty" = 0 ]; then
    echo "release.sh: the tree has changes that are not committed:" >&2
    echo "$changes" | head -20 >&2
    echo "Commit or stash them (a release is built from the commit alone); --allow-dirty builds the tree as it stands." >&2
    exit 1
  fi
  tag=$tag-dirty
fi

out=${out:-$root/build/release/$tag}
if [ -e "$out" ] && [ -n "$(ls -A "$out" 2>/dev/null)" ]; then
  echo "release.sh: $out exists and is not empty: remove it or name another folder with --out" >&2
  exit 1
fi
mkdir -p "$out"
out=$(cd "$out" && pwd)

# A clean export: the commit's files only (with --allow-dirty the tree's
# files as they stand, nothing ignored), so nothing else in this checkout can
# reach the build. Its one date is the commit's.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/source"
if [ -n "$changes" ]; then
  git ls-files -z --cached --others --exclude-standard |
    xargs -0 -r sh -c 'for f; do [ -e "$f" ] && printf "%s\0" "$f"; done' sh |
    tar --null -T - -cf - | tar -xf - -C "$work/source"
else
  git archive --format=tar HEAD | tar -xf - -C "$work/source"
fi
export SOURCE_DATE_EPOCH
SOURCE_DATE_EPOCH=$(git log -1 --format=%ct)
echo "=== release $tag of $(git rev-parse HEAD), dated $(date -u -d "@$SOURCE_DATE_EPOCH" '+%F %T UTC')"

(
  export CCACHE_DISABLE=1
  unset CMAKE_C_COMPILER_LAUNCHER CMAKE_CXX_COMPILER_LAUNCHER
  bash "$work/source/scripts/build-artefacts.sh" "$out" \
    --linux-build "$work/linux" --windows-build "$work/windows"
) >"$work/build.log" 2>&1 || { tail -40 "$work/build.log" >&2; echo "release.sh: the build failed" >&2; exit 1; }

(cd "$out" && find . -maxdepth 1 -type f ! -name SHA256SUMS -printf '%f\n' | LC_ALL=C sort |
   xargs -d '\n' sha256sum -- >SHA256SUMS)
echo "=== release $tag in $out:"
cat "$out/SHA256SUMS"
