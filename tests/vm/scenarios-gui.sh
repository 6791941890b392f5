# The window's scenarios of the VM stage, sourced by guest.sh (which holds
# the helpers: plug, unplug, holds_carried, closed_last, wait_until, fail).
# ovgauge-gui runs under Xvfb with a session bus of its own, as on a desktop;
# what it shows is read through the accessibility bus (AT-SPI, as a screen
# reader reads it: tests/vm/atspi-tree.py) and its buttons are pressed with
# real pointer events through the X server (xdotool). Each scenario saves a
# screenshot of its end to the results (<scenario>.png).

gui=$OVG_BUILD/qt/ovgauge-gui
gui_display=:8

# gui_session USER: starts Xvfb (once per scenario), a session bus of USER's
# and the window as USER, with a fresh home. Sets guiXvfbPid, guiBusPid,
# guiPid and the gui_as command prefix that runs a command as USER in that
# session.
gui_session() {
  local user=$1 uid gid home=/tmp/gui-home-$1 runtime=/tmp/gui-run-$1
  uid=$(id -u "$user")
  gid=$(id -g "$user")
  rm -rf "$home" "$runtime"
  mkdir -p "$home" "$runtime"
  chown "$uid:$gid" "$home" "$runtime"
  chmod 700 "$runtime"
  Xvfb "$gui_display" -screen 0 1024x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
  guiXvfbPid=$!
  wait_until 30 test -S "/tmp/.X11-unix/X${gui_display#:}" || fail "Xvfb did not start"
  gui_as=(env -i PATH="$PATH" LANG=C.UTF-8 HOME="$home" XDG_RUNTIME_DIR="$runtime"
          XDG_CONFIG_HOME="$home/.config" DISPLAY="$gui_display"
          DBUS_SESSION_BUS_ADDRESS="unix:path=$runtime/bus"
          QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1)
  [ "$uid" -eq 0 ] || gui_as=(setpriv --reuid="$uid" --regid="$gid" --clear-groups "${gui_as[@]}")
  "${gui_as[@]}" dbus-daemon --session --nofork --address="unix:path=$runtime/bus" >"$work/dbus.log" 2>&1 &
  guiBusPid=$!
  wait_until 30 test -S "$runtime/bus" || fail "the session bus did not start"
  echo "starting ovgauge-gui as $user at $(uptime_s) s"
  "${gui_as[@]}" "$gui" >"$work/gui.out" 2>&1 &
  guiPid=$!
}

# gui_end: closes the window and its session (the EXIT trap of a scenario).
gui_end() {
  if [ -n "${guiXvfbPid:-}" ]; then
    DISPLAY=$gui_display import -window root "$out/$1.png" 2>/dev/null || true
  fi
  local pid
  for pid in "${guiPid:-}" "${guiBusPid:-}" "${guiXvfbPid:-}"; do
    [ -z "$pid" ] || { kill -TERM "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; } || true
  done
  sed 's/^/  gui: /' "$work/gui.out" 2>/dev/null || true
  unplug_all
}

# gui_tree [--wait ERE [--seconds N]]: the window's accessible objects, one
# per line ("depth role | name | description | text | x y width height"),
# into $work/tree; with --wait, until a line matches ERE.
gui_tree() {
  "${gui_as[@]}" /usr/bin/python3 "$OVG_SOURCE/tests/vm/atspi-tree.py" --app ovgauge-gui "$@" >"$work/tree"
  local status=$?
  sed 's/^/  a11y: /' "$work/tree"
  return $status
}

# gui_click ROLE NAME: a left click, through the X server, in the middle of
# the accessible object's screen extents.
gui_click() {
  local x y w h
  # (No process substitution: the guest has no /dev/fd.)
  read -r x y w h <<<"$(awk -F' [|] ' -v role="$1" -v name="$2" \
    '{ sub(/^[0-9]+ /, "", $1) } $1 == role && $2 == name { print $5; exit }' "$work/tree")" || true
  [ -n "${h:-}" ] || fail "no $1 '$2' with a place on the screen" || return 1
  echo "clicking $1 '$2' at $((x + w / 2)),$((y + h / 2))"
  DISPLAY=$gui_display xdotool mousemove --sync $((x + w / 2)) $((y + h / 2)) click 1
}

# gui_status: the status panel as the accessibility bus gives it, in two
# lines: its message (the name of the first label in the status bar, the
# window's bottom strip) and its description (the hint shown over it), "-"
# for none.
gui_status() {
  awk -F' [|] ' '
    { split($1, head, " "); split($5, box, " ") }
    head[1] == 1 && !window { window = 1; left = box[1]; bottom = box[2] + box[4] }
    head[1] == 2 && box[1] == left && box[2] + box[4] == bottom { top = box[2] }
    top && head[2] == "label" && box[2] >= top && box[2] + box[4] <= bottom { print $2; print $3; exit }' "$work/tree"
}

# The window, started before the gauge is plugged, finds it, and START
# UPDATE pressed with the pointer leaves the gauge holding exactly the carried
# images, closed last.
scenario_gui_update() {
  trap 'gui_end gui_update' EXIT
  gui_session root
  gui_tree --wait '^[0-9]+ push button [|] START UPDATE [|]' --seconds 120 || fail "the window did not come up"
  echo "window up at $(uptime_s) s; plugging the gauge in"
  # The desktop matches the window to its entry (name, icon) by this class.
  DISPLAY=$gui_display xdotool search --classname '^ovgauge-gui$' >/dev/null ||
    fail "no window of the class ovgauge-gui, the desktop entry's name"
  plug a "serial OVG-VM-0001"
  gui_tree --wait '[|] Gauge identified [|]' --seconds 60 || fail "the window did not identify the gauge"
  grep -q '[|] OVG-VM-0001 [|]' "$work/tree" || fail "the gauge's serial number is not shown"
  gui_click "push button" "START UPDATE"
  wait_until 180 grep -q ' set 2 ok 1 5 ' "$work/a.log" || fail "the update did not end with the closing command"
  # The run's last word, or, where the gauge restarts after the closing
  # command, that of its identification afterwards.
  status_is_done() {
    gui_tree >/dev/null && [[ "$(gui_status | head -n 1)" =~ ^(OK|Your\ Orvane-Gauge\ is\ up\ to\ date)$ ]]
  }
  wait_until 30 status_is_done || fail "the status panel says '$(gui_status | head -n 1)' after the update"
  unplug a
  holds_carried a
  closed_last a
}

# A user without access to the gauge's node (no udev rule, no group): the
# status panel names the node and the fix, in the command line's words.
scenario_gui_unprivileged() {
  trap 'gui_end gui_unprivileged' EXIT
  plug a "serial OVG-VM-0001"
  local node
  node=$(ls /dev/hidraw*)
  ls -l "$node"
  gui_session nobody
  gui_tree --wait "^[0-9]+ label [|].*${node#/dev/}" --seconds 120 || fail "no label names ${node#/dev/}"
  local message hint
  { read -r message; read -r hint; } <<<"$(gui_status)"
  echo "status panel: $message"
  echo "its hint: $hint"
  [[ $message == *"${node#/dev/}"* ]] || fail "the status panel does not name ${node#/dev/}"
  for words in "70-orvane-gauge.rules" "you are not the user" "add yourself to the group ovgauge"; do
    [[ "$message $hint" == *"$words"* ]] || fail "the status panel and its hint lack: $words"
  done
  grep -q '[|] No gauge identified [|]' "$work/tree" || fail "the lamp does not say No gauge identified"
  ! grep -q ' set \| get ' "$work/a.log" || fail "reports reached the gauge"
}
