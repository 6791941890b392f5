#!/usr/bin/env bash
# catalog-test.sh ROOT TEMPLATE
#
# The journal's message catalog as the package installs it, read by
# journalctl itself: "journalctl --update-catalog" takes it without a
# complaint, and lists one explanation, with its subject, for every section
# of the template (one per kind of result), each under an ID of its own.
# The catalog's database is made in a folder of the test's own, not in the
# shared scratch root.
set -uo pipefail
root=$1 template=$2
catalog=$root/usr/lib/systemd/catalog/ovgauge.catalog
failures=0
fail() { echo "FAIL: $*"; failures=1; }

[ -f "$catalog" ] || { echo "FAIL: no catalog at ${catalog#"$root"}"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/usr/lib/systemd/catalog"
cp "$catalog" "$work/usr/lib/systemd/catalog/"

output=$(journalctl --root="$work" --update-catalog 2>&1)
status=$?
[ "$status" -eq 0 ] && [ -z "$output" ] || fail "journalctl --update-catalog (status $status): $output"

sections=$(grep -c '^-- ' "$template")
listed=$(journalctl --root="$work" --list-catalog 2>&1)
echo "$listed"
ids=$(awk '$2 == "ovgauge:" && NF > 2 { print $1 }' <<<"$listed" | sort)
[ "$(grep -c . <<<"$ids")" -eq "$sections" ] ||
  fail "journalctl lists $(grep -c . <<<"$ids") explanations with a subject, the template has $sections sections"
[ -z "$(uniq -d <<<"$ids")" ] || fail "an ID has two explanations: $(uniq -d <<<"$ids")"
grep -qE '^[0-9a-f]{32}$' <<<"$ids" || fail "no ID of 32 hexadecimal digits"
grep -vqE '^[0-9a-f]{32}$' <<<"$ids" && fail "an ID is not 32 hexadecimal digits: $(grep -vE '^[0-9a-f]{32}$' <<<"$ids")"

[ "$failures" -eq 0 ] && echo "journalctl reads the catalog: $sections explanations, one per kind of result"
exit "$failures"
