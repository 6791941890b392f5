#!/usr/bin/env bash
# udev-rule-check.sh RULES_FILE
#
# Checks a udev rules file with "udevadm verify" where this udev has it
# (systemd 253 and later), and always with the syntax check below, which
# catches what udev would otherwise only log when it loads the file: an
# unknown key, a match written with "=" (an assignment, so the rule applies to
# every device), a key that cannot take that operator, a missing quote or
# comma.
set -uo pipefail
file=$1

status=0
if udevadm verify --help >/dev/null 2>&1; then
  udevadm verify "$file" || status=1
fi

match_only=' ACTION DEVPATH KERNEL KERNELS SUBSYSTEM SUBSYSTEMS DRIVER DRIVERS ATTRS TAGS TEST RESULT CONST '
assign_only=' OWNER GROUP MODE SECLABEL RUN IMPORT LABEL GOTO OPTIONS '
either=' ATTR SYSCTL ENV TAG NAME SYMLINK PROGRAM '
needs_attribute=' ATTR ATTRS SYSCTL ENV CONST SECLABEL '

jumps=no
grep -qE '(^|[ ,])(GOTO|LABEL)=' "$file" && jumps=yes
number=0
while IFS= read -r line || [ -n "$line" ]; do
  number=$((number + 1))
  where="$file:$number"
  # A rule goes on over lines that end in a backslash.
  while [[ $line == *\\ ]] && IFS= read -r more; do
    number=$((number + 1))
    line="${line%\\}$more"
  done
  [[ $line =~ ^[[:space:]]*(#|$) ]] && continue
  rest=$line
  matches=0
  while [ -n "$rest" ]; do
    if ! [[ $rest =~ ^[[:space:]]*([A-Z_]+)(\{[^}]+\})?[[:space:]]*(==|!=|\+=|-=|:=|=)[[:space:]]*\"(([^\"\\]|\\.)*)\"[[:space:]]*(,?)(.*)$ ]]; then
      echo "$where: cannot read '${rest#"${rest%%[![:space:]]*}"}' as KEY{attribute}OPERATOR\"value\" followed by a comma" >&2
      status=1
      break
    fi
    key=${BASH_REMATCH[1]} attribute=${BASH_REMATCH[2]} operator=${BASH_REMATCH[3]}
    separator=${BASH_REMATCH[6]} rest=${BASH_REMATCH[7]}
    is_match=no
    [[ $operator == '==' || $operator == '!=' ]] && is_match=yes
    if [[ $match_only != *" $key "* && $assign_only != *" $key "* && $either != *" $key "* ]]; then
      echo "$where: unknown key $key" >&2; status=1
    elif [[ $is_match == no && $match_only == *" $key "* ]]; then
      echo "$where: $key$attribute can only be matched (==, !=), not assigned with $operator" >&2; status=1
    elif [[ $is_match == yes && $assign_only == *" $key "* ]]; then
      echo "$where: $key can only be assigned, not matched with $operator" >&2; status=1
    elif [[ -z $attribute && $needs_attribute == *" $key "* ]]; then
      echo "$where: $key needs an attribute name in braces" >&2; status=1
    fi
    [[ $is_match == yes ]] && matches=$((matches + 1))
    if [[ -z $separator && -n ${rest//[[:space:]]/} ]]; then
      echo "$where: missing comma before '$rest'" >&2; status=1; break
    fi
    [[ -z $separator ]] && break
  done
  # Without GOTO and LABEL every rule stands alone, and one without a match
  # is applied to every device.
  [[ $matches -gt 0 || $jumps == yes ]] || { echo "$where: a rule without a match applies to every device" >&2; status=1; }
done <"$file"

[ "$status" -eq 0 ] && echo "$file: rules read correctly"
exit "$status"
