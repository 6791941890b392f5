#!/usr/bin/env bash
# options-covered.sh FILE WHAT -- PROGRAM [ARGS...]
#
# Fails when a command or an option that PROGRAM's help text lists is missing
# from FILE (the manual page, the completion script), naming each one. WHAT
# names FILE in the messages.
set -uo pipefail

file=$1 what=$2
shift 2
[ "${1:-}" = -- ] && shift

help=$("$@") || { echo "'$*' failed" >&2; exit 1; }
[ -r "$file" ] || { echo "$what: cannot read $file" >&2; exit 1; }

# Options: every --name in the help text. Commands: the first word of each
# line of the "Commands:" block.
mapfile -t options < <(grep -oE -- '--[a-z][a-z0-9-]*' <<<"$help" | sort -u)
mapfile -t commands < <(sed -n '/^Commands:/,/^$/{/^  [a-z]/s/^  \([a-z][a-z-]*\).*/\1/p}' <<<"$help")
if [ "${#options[@]}" -eq 0 ] || [ "${#commands[@]}" -eq 0 ]; then
  echo "the help text of '$*' lists no options or no commands: not the format this check reads" >&2
  exit 1
fi

# In roff, drop the font changes (\fB...\fR) around a name and read an escaped
# hyphen (\-) as a hyphen.
text=$(sed -e 's/\\f[BIRP]//g' -e 's/\\-/-/g' -e 's/\\&//g' "$file")
missing=0
for name in "${options[@]}" "${commands[@]}"; do
  if ! grep -qE -- "(^|[^a-zA-Z0-9-])${name}([^a-zA-Z0-9-]|\$)" <<<"$text"; then
    echo "$what lacks $name, which '$*' lists" >&2
    missing=1
  fi
done
[ "$missing" -eq 0 ] && echo "$what covers the ${#commands[@]} commands and ${#options[@]} options of '$*'"
exit "$missing"
