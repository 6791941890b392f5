# Several service benches and one collector, as a workshop runs them
# (run-systemd-guest.sh): the systemd guest is the collector, with Debian's
# systemd-journal-remote receiving over HTTPS; each bench is a container
# booted with systemd (systemd-nspawn) with a machine ID and host name of its
# own, on a bridge of the guest, whose systemd-journal-upload sends its
# journal to the collector. Both ends are configured with the examples the
# package ships (packaging/examples) and a workshop authority's certificates
# made here as docs/benches.md makes them.

bn_dir=/tmp/benches
bn_bridge=br-benches
bn_remote=/var/log/journal/remote
bn_examples=$OVG_SOURCE/packaging/examples
declare -A bn_leader

# bn_certificate NAME: a key and a certificate for NAME (its host name as the
# common name and subjectAltName), signed by the workshop's authority, which
# is made first.
bn_certificate() {
  local ca=$bn_dir/ca
  if [ ! -f "$ca/ca.pem" ]; then
    mkdir -p "$ca"
    printf '[req]\ndistinguished_name = dn\n[dn]\n' >"$ca/req.cnf"
    openssl req -config "$ca/req.cnf" -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -noenc -days 2 \
      -subj /CN=workshop-ca -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign \
      -keyout "$ca/ca.key" -out "$ca/ca.pem" 2>/dev/null || fail "openssl made no authority"
  fi
  openssl req -config "$ca/req.cnf" -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -noenc -days 2 \
    -subj "/CN=$1" -addext "subjectAltName=DNS:$1" -addext basicConstraints=CA:FALSE \
    -CA "$ca/ca.pem" -CAkey "$ca/ca.key" -keyout "$ca/$1.key" -out "$ca/$1.pem" 2>/dev/null ||
    fail "openssl made no certificate for $1"
}

# bn_tls ROOT ROLE NAME: NAME's key and certificate and the authority, where
# the examples expect them under ROOT for ROLE (journal-remote or
# journal-upload); the key root's alone.
bn_tls() {
  local root=$1 role=$2 name=$3
  mkdir -p "$root/etc/ssl/private" "$root/etc/ssl/certs" "$root/etc/ssl/ca"
  install -m 600 "$bn_dir/ca/$name.key" "$root/etc/ssl/private/$role.pem"
  install -m 644 "$bn_dir/ca/$name.pem" "$root/etc/ssl/certs/$role.pem"
  install -m 644 "$bn_dir/ca/ca.pem" "$root/etc/ssl/ca/trusted.pem"
}

# bn_collector_up: this guest receives on port 19532 of the bridge's address
# 10.77.0.1, with the examples as shipped.
bn_collector_up() {
  mkdir -p "$bn_dir"
  bn_certificate collector
  bn_tls "" journal-remote collector
  mkdir -p /etc/systemd/journal-remote.conf.d /etc/systemd/system/systemd-journal-remote.service.d
  cp "$bn_examples/journal-remote.conf" /etc/systemd/journal-remote.conf.d/ovgauge.conf
  cp "$bn_examples/systemd-journal-remote.service.conf" /etc/systemd/system/systemd-journal-remote.service.d/ovgauge.conf
  systemctl daemon-reload
  ip link add "$bn_bridge" type bridge
  ip address add 10.77.0.1/24 dev "$bn_bridge"
  ip link set "$bn_bridge" up
  systemctl start systemd-journal-remote.socket
}

# bn_bench_up NAME NUMBER: starts booting bench NAME at 10.77.0.NUMBER: a
# container on an overlay of this guest's root, with a machine ID and host
# name of its own, the upload configured with the examples, and the build's
# ovgauge.
bn_bench_up() {
  local name=$1 number=$2 dir=$bn_dir/$1
  local root=$dir/root units=$dir/root/etc/systemd/system
  mkdir -p "$dir/upper" "$dir/work" "$root"
  mount -t overlay overlay -o "lowerdir=/,upperdir=$dir/upper,workdir=$dir/work" "$root"
  systemd-id128 new >"$root/etc/machine-id"
  echo "$name" >"$root/etc/hostname"
  { cat /etc/hosts; echo "10.77.0.1 collector"; } >"$dir/hosts"
  cp "$dir/hosts" "$root/etc/hosts"
  bn_certificate "$name"
  bn_tls "$root" journal-upload "$name"
  mkdir -p "$root/etc/systemd/journal-upload.conf.d" "$units/systemd-journal-upload.service.d"
  cp "$bn_examples/journal-upload.conf" "$root/etc/systemd/journal-upload.conf.d/ovgauge.conf"
  cp "$bn_examples/systemd-journal-upload.service.conf" "$units/systemd-journal-upload.service.d/ovgauge.conf"
  # Here the collector is "collector" on the bridge, and the upload is tried
  # again after 2 s instead of 30 s, which only makes the wait shorter.
  printf '[Upload]\nURL=https://collector:19532\n' >"$root/etc/systemd/journal-upload.conf.d/vm.conf"
  printf '[Service]\nRestartSec=2s\n' >"$units/systemd-journal-upload.service.d/vm.conf"
  cat >"$units/bench-network.service" <<UNIT
[Unit]
Description=The bench's address on the workshop network
Before=network-online.target
[Service]
Type=oneshot
RemainAfterExit=yes
ExecStart=/sbin/ip address add 10.77.0.$number/24 dev host0
ExecStart=/sbin/ip link set host0 up
[Install]
WantedBy=network-online.target
UNIT
  mkdir -p "$units/network-online.target.wants"
  ln -sf ../bench-network.service "$units/network-online.target.wants/"
  # What a bench needs here and no more, booted instead of the host's default
  # target: each further unit costs the emulated guest seconds.
  cat >"$units/bench.target" <<UNIT
[Unit]
Description=A service bench sending its journal
Requires=basic.target
After=basic.target
Wants=systemd-journal-upload.service
UNIT
  # Not on a bench: the guest's own scenarios, the service bench (the
  # updates here are started one by one), the collector; nor what a
  # container does without (users, logins, kernel settings, device nodes).
  local masks=(ovg-guest.service ovgauge-watch.service systemd-journal-remote.socket systemd-logind.service
               systemd-sysusers.service systemd-tmpfiles-setup-dev.service systemd-sysctl.service
               systemd-remount-fs.service dev-hugepages.mount systemd-journal-catalog-update.service
               systemd-update-done.service)
  systemd-run --quiet --unit="bench-$name" systemd-nspawn --quiet --keep-unit --register=no \
    --directory="$root" --machine="$name" --boot --network-bridge="$bn_bridge" --bind-ro="$OVG_BUILD" \
    systemd.unit=bench.target systemd.show_status=error "${masks[@]/#/systemd.mask=}"
}

# bn_bench_init NAME: waits for bench NAME's init (process 1 of a namespace
# of its own, with the bench's host name in its root) to take requests on
# its own socket and the system bus's (systemd-run --wait needs the bus), and
# keeps its process ID for bn_in. Builtins only: a process costs the guest.
bn_bench_init() {
  local name=$1
  bn_init() {
    local p key pid host
    for p in /proc/[0-9]*; do
      read -r host 2>/dev/null <"$p/root/etc/hostname" && [ "$host" = "$name" ] || continue
      while read -r key pid; do
        [ "$key" = NSpid: ] || continue
        [ "${pid##*[[:space:]]}" = 1 ] && [ "$pid" != 1 ] && [ -S "$p/root/run/systemd/private" ] &&
          [ -S "$p/root/run/dbus/system_bus_socket" ] &&
          { bn_leader[$name]=${p#/proc/}; return 0; }
      done <"$p/status"
    done
    return 1
  }
  wait_until 120 bn_init || fail "bench $name did not start: $(systemctl status "bench-$name" | tail -n 5)"
}

# bn_in NAME COMMAND...: runs COMMAND on bench NAME.
bn_in() {
  local name=$1
  shift
  nsenter --target "${bn_leader[$name]}" --mount --uts --ipc --net --pid --cgroup -- "$@"
}

# bn_update NAME DESCRIPTION...: on bench NAME, ovgauge updates a simulated
# gauge per description as a systemd unit (its records in the bench's
# journal, as the service bench's are).
bn_update() {
  local name=$1
  shift
  echo "bench $name: ovgauge --simulate=$(IFS=,; echo "$*") update --every"
  bn_in "$name" systemd-run --quiet --wait --collect --unit=ovgauge-update -p StandardError=null \
    "$OVG_BUILD/cli/ovgauge" --simulate="$(IFS=,; echo "$*")" update --every || true
}

# bn_records: the gauges' records (ovgauge's structured entries) in the
# journal export (journalctl -o json) on standard input, as "bench
# machine-id serial result" lines, sorted.
bn_records() {
  python3 -c "$(cat <<'PY'
import json, sys
entries = (json.loads(line) for line in sys.stdin)
rows = [(e["_HOSTNAME"], e["_MACHINE_ID"], e["OVGAUGE_SERIAL"], e["OVGAUGE_RESULT"])
        for e in entries if "OVGAUGE_SERIAL" in e]
for row in sorted(rows):
    print(*row)
PY
)"
}
bn_collector_records() { journalctl --directory="$bn_remote" _COMM=ovgauge -o json --no-pager | bn_records; }
bn_bench_records() { bn_in "$1" journalctl _COMM=ovgauge -o json --no-pager | bn_records; }
# bn_count SERIAL: how many records of SERIAL the collector holds.
bn_count() { bn_collector_records | grep -c " $1 " || true; }
# bn_held SERIAL N: waits until the collector holds N or more records of
# SERIAL, looking every 2 s (each look starts python).
bn_held() {
  local deadline=$((SECONDS + 180))
  while :; do
    [ "$(bn_count "$1")" -lt "$2" ] || return 0
    [ "$SECONDS" -lt "$deadline" ] || return 1
    pause 2
  done
}

bn_down() {
  # Killed, not shut down: a bench's upload cut off mid-request would hold
  # its stop up for the unit's whole time-out.
  systemctl kill --signal=KILL bench-bench1 bench-bench2 2>/dev/null
  systemctl stop bench-bench1 bench-bench2 2>/dev/null
  local name
  for name in bench1 bench2; do umount "$bn_dir/$name/root" 2>/dev/null; done
  systemctl stop systemd-journal-remote.socket systemd-journal-remote.service
  ip link delete "$bn_bridge" 2>/dev/null
  rm -rf /etc/systemd/journal-remote.conf.d /etc/systemd/system/systemd-journal-remote.service.d "$bn_dir" "$bn_remote"
  systemctl daemon-reload
}

# Two benches send their records to the collector: each gauge appears there
# with its bench; a bench cut off from the network during its updates
# delivers them once it is back; no record is lost or sent twice.
scenario_systemd_benches() {
  trap bn_down EXIT
  bn_collector_up
  bn_bench_up bench1 11
  bn_bench_up bench2 12
  bn_bench_init bench1
  bn_bench_init bench2
  bn_update bench1 'serial B1-0001' 'serial B1-0002' &
  bn_update bench2 'serial B2-0001' 'serial B2-0002; refuses-block'
  wait
  bn_held B1-0002 1 || fail "the collector has not bench1's records: $(ls -l "$bn_remote")"
  bn_held B2-0002 1 || fail "the collector has not bench2's records: $(ls -l "$bn_remote")"
  ls -l "$bn_remote"

  # bench2 off the network during its next updates, bench1 still on it: once
  # bench1's later record is in, bench2's are not.
  ip link set vb-bench2 down
  bn_update bench2 'serial B2-0001' 'serial B2-0003'
  bn_update bench1 'serial B1-0001'
  bn_held B1-0001 2 || fail "the collector has not bench1's second update"
  [ "$(bn_count B2-0001)" -eq 1 ] && [ "$(bn_count B2-0003)" -eq 0 ] ||
    fail "bench2's records reached the collector while it was cut off"
  ip link set vb-bench2 up
  bn_held B2-0003 1 || fail "bench2 did not deliver its records once back: $(bn_in bench2 systemctl status systemd-journal-upload.service)"
  bn_in bench2 journalctl -u systemd-journal-upload.service -o short-monotonic --no-pager | tail -n 5

  # Every record of each bench, with the bench's host name and machine ID,
  # once in the collector, as the benches' own journals hold them.
  bn_collector_records | tee "$work/collector"
  { bn_bench_records bench1; bn_bench_records bench2; } | sort >"$work/benches"
  local id1 id2
  id1=$(cat "$bn_dir/bench1/root/etc/machine-id")
  id2=$(cat "$bn_dir/bench2/root/etc/machine-id")
  [ "$id1" != "$id2" ] || fail "the benches have one machine ID"
  printf '%s\n' "bench1 $id1 B1-0001 updated" "bench1 $id1 B1-0001 updated" "bench1 $id1 B1-0002 updated" \
    "bench2 $id2 B2-0001 updated" "bench2 $id2 B2-0001 updated" "bench2 $id2 B2-0002 failed" \
    "bench2 $id2 B2-0003 updated" | sort >"$work/expected"
  diff "$work/expected" "$work/benches" || fail "the benches' own journals do not hold the updates made"
  diff "$work/expected" "$work/collector" || fail "the collector does not hold each record once"
  # The administrator's look for the failed gauges of every bench.
  journalctl --directory="$bn_remote" OVGAUGE_RESULT=failed -o json --no-pager | bn_records >"$work/failed"
  [ "$(cat "$work/failed")" = "bench2 $id2 B2-0002 failed" ] || fail "the collector's failed gauges: $(cat "$work/failed")"
  # And as ovgauge reads them back: every bench's gauges with their bench.
  "$ovgauge" history --directory "$bn_remote" --json >"$work/history" || fail "history of the collector failed"
  python3 -c 'import json, sys
for line in sys.stdin:
    r = json.loads(line)
    print(r["bench"], r["serial"], r["result"])' <"$work/history" | sort >"$work/history-rows"
  sed 's/^\(bench[12]\) [0-9a-f]* /\1 /' "$work/expected" | sort >"$work/history-expected"
  diff "$work/history-expected" "$work/history-rows" || fail "ovgauge history of the collector differs from the records sent"
  "$ovgauge" history --directory "$bn_remote" --serial B2-0002 --bench bench2 >"$work/one" || fail "history --serial failed"
  cat "$work/one"
  [ "$(grep -c B2-0002 "$work/one")" -eq 1 ] || fail "history --serial B2-0002 --bench bench2: $(cat "$work/one")"
}
