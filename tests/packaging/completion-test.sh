#!/usr/bin/env bash
# completion-test.sh COMPLETION OVGAUGE
#
# Completes command lines the way bash does on Tab, with the completion
# script under test, and compares the offered words. The serial numbers come
# from the program: the real one run on simulated gauges, stand-ins for a
# machine without a gauge, and no program at all.
set -uo pipefail
completion=$1 ovgauge=$2

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/real" "$work/none" "$work/stub" "$work/ports" "$work/files"
ln -s "$ovgauge" "$work/real/ovgauge"
# Stand-in for a machine without gauges: what ovgauge says, on standard error.
cat >"$work/none/ovgauge" <<'STUB'
#!/bin/sh
echo "ovgauge: no gauge found. Check that it is plugged in (lsusb lists 16c0:2aa6)." >&2
exit 1
STUB
# Stand-in for one gauge without a serial number beside one with.
printf '#!/bin/sh\nprintf "SERIAL IS MISSING\\nA1B2C3\\n"\n' >"$work/stub/ovgauge"
# Stand-in for three gauges with their ports after a tab, one port unknown.
printf '#!/bin/sh\nprintf "SERIAL IS MISSING\\t1-2\\nA1B2C3\\t1-1.3\\nB4\\n"\n' >"$work/ports/ovgauge"
chmod +x "$work/none/ovgauge" "$work/stub/ovgauge" "$work/ports/ovgauge"
touch "$work/files/BIOS.bin" "$work/files/FLASH.bin"

source /usr/share/bash-completion/bash_completion
source "$completion"
# compopt works only inside a completion bash itself started; its effect
# (no space after a word) is not what these cases compare.
compopt() { :; }

# Completes LINE (the cursor at its end) with PATH set to DIR; prints the
# offered words sorted on one line, and anything written to standard error.
complete_line() {
  local dir=$1 line=$2
  (
    PATH="$dir:/usr/bin:/bin"
    cd "$work/files" || exit 1
    # bash breaks words at blanks and at "=", as COMP_WORDBREAKS says.
    local spaced=${line//=/ = }
    read -r -a COMP_WORDS <<<"$spaced"
    [[ $line == *' ' || $line == *= ]] && COMP_WORDS+=('')
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMP_LINE=$line
    COMP_POINT=${#line}
    COMPREPLY=()
    _ovgauge ovgauge "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    printf '%s\n' "${COMPREPLY[@]}" | sort | paste -sd' '
  ) 2>&1
}

serials_simulated=$("$ovgauge" --simulate=up-to-date,refuses-block list | sort | paste -sd' ')
help=$("$ovgauge" --help)
commands=$(sed -n '/^Commands:/,/^$/{/^  [a-z]/s/^  \([a-z][a-z-]*\).*/\1/p}' <<<"$help" | paste -sd' ')
# The options the help text gives each command: its "Options of A, B and
# C:" groups and the global options. Prints "command option..." per line.
options_by_command() {
  awk -v all="$commands" '
    /^Options of .*:$/ { group = substr($0, 12, length($0) - 12); gsub(/,| and /, " ", group); next }
    /^Global options:$/ { group = all; next }
    /^[^ ]/ { group = ""; next }
    group != "" && match($0, /^  (-[a-z], )?--[a-z][a-z-]*/) {
      name = substr($0, RSTART, RLENGTH); sub(/^ *(-[a-z], )?/, "", name)
      n = split(group, cs, " ")
      for (i = 1; i <= n; i++) if (cs[i] != "") taken[cs[i]] = taken[cs[i]] " " name
    }
    END { n = split(all, cs, " "); for (i = 1; i <= n; i++) print cs[i] taken[cs[i]] }' <<<"$help"
}
# The options the help text writes with a value after them ("--log FILE").
options_with_value=$(grep -oE -- '^  --[a-z][a-z-]* [A-Z]+' <<<"$help" | awk '{print $1}' | paste -sd' ')
# The simulated gauges' kinds: "a list of KIND (default), KIND, ..., KIND".
kinds=$(tr -s ' \n' ' ' <<<"$help" | grep -oE 'list of [a-z-]+ \(default\)(, [a-z-]+)+' |
  sed -e 's/^list of //' -e 's/ (default)//' -e 's/, / /g' | tr ' ' '\n' | sort | paste -sd' ')

failures=0
# PATH directory | command line | words offered
cases=(
  "real|ovgauge |$(tr ' ' '\n' <<<"$commands" | sort | paste -sd' ')"
  "real|ovgauge up|update"
  "real|ovgauge --trace w|watch"
  "real|ovgauge set --n|--no-clock --no-contrast"
  "real|ovgauge list --s|--simulate --simulate-delay --simulate-interval"
  "real|ovgauge info --s|--serial --simulate --simulate-delay --simulate-interval"
  "real|ovgauge --log out.csv update --e|--every"
  "real|ovgauge update --wait 10 --a|--all --allow-unsigned"
  "real|ovgauge update --contrast |"
  "real|ovgauge update --bios |BIOS.bin FLASH.bin"
  "real|ovgauge --simulate=needs-update,ref|needs-update,refuses-block"
  "real|ovgauge --simulate=|$kinds"
  "real|ovgauge --simulate=up-to-date,refuses-block info --serial |$serials_simulated"
  "real|ovgauge --simulate=up-to-date,refuses-block update --serial OVG-SIM-0001 --serial OVG-SIM-0002|OVG-SIM-0002"
  "stub|ovgauge info --serial |A1B2C3"
  "ports|ovgauge info --serial |A1B2C3 B4"
  "ports|ovgauge update --serial A1B2C3 --port |1-1.3 1-2"
  "ports|ovgauge watch --only A1B2C3,|A1B2C3,1-1.3 A1B2C3,1-2 A1B2C3,A1B2C3 A1B2C3,B4"
  "ports|ovgauge watch --only 1-1.3 --a|--all --allow-unsigned"
  "none|ovgauge update --serial |"
  "none|ovgauge in|info"
  "/nonexistent|ovgauge update --serial |"
  "/nonexistent|ovgauge update --ev|--every"
)
# Each command is offered exactly the options the help text gives it.
while read -r command options; do
  [ -n "$options" ] || { echo "FAIL: the help text gives $command no options"; failures=1; }
  cases+=("real|ovgauge $command --|$(tr ' ' '\n' <<<"$options" | sort | paste -sd' ')")
done < <(options_by_command)
# An option's value before the command is not taken for the command.
for option in $options_with_value; do
  cases+=("real|ovgauge $option 5 up|update")
done
[ -n "$kinds" ] || { echo "FAIL: the help text lists no simulated gauges"; failures=1; }
[ -n "$options_with_value" ] || { echo "FAIL: the help text gives no option a value"; failures=1; }
[ -n "$serials_simulated" ] || { echo "FAIL: ovgauge lists no simulated gauges"; failures=1; }
for row in "${cases[@]}"; do
  IFS='|' read -r dir line want <<<"$row"
  [[ $dir == /* ]] || dir="$work/$dir"
  got=$(complete_line "$dir" "$line")
  if [ "$got" != "$want" ]; then
    echo "FAIL: '$line' (PATH ${dir##*/}): offered '$got', wanted '$want'"
    failures=1
  fi
done
[ "$failures" -eq 0 ] && echo "${#cases[@]} command lines complete as expected"
exit "$failures"
