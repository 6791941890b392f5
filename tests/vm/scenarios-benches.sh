# Several service benches and one collector, set up by following
# docs/benches.md (run-systemd-guest.sh): the systemd guest is the
# administrator's machine and the collector, with stunnel checking the
# benches' certificates in front of Debian's systemd-journal-remote; each
# bench, its journal sealed, is a container booted with systemd
# (systemd-nspawn) with a machine ID and host name of its own, on a bridge of
# the guest, whose systemd-journal-upload sends its journal to the collector.
# The commands that set up every machine are the page's own blocks, taken
# from the page by name and run in its order.

bn_dir=/tmp/benches
bn_bridge=br-benches
bn_remote=/var/log/journal/remote
bn_page=$OVG_SOURCE/docs/benches.md
bn_examples=$OVG_SOURCE/packaging/examples
bn_shipped=/usr/share/doc/ovgauge/examples
bn_admin=$HOME/workshop-ca
bn_at_collector=$bn_dir/at-collector
# The administrator's machine has the package: its ovgauge, here the build's.
bn_bin=$bn_dir/bin
declare -A bn_leader
bn_ran=()

# bn_block NAME: the commands of the page's block NAME (a fence opened with
# "```sh NAME").
bn_block() {
  awk -v name="$1" '/^```/ { if (inside) exit; inside = ($0 == "```sh " name); next } inside' "$bn_page"
}
# bn_exec WHERE NAME [VARIABLE=VALUE...]: runs the page's block NAME as root
# with the variables given: on the administrator's machine (WHERE "admin",
# in ~/workshop-ca), on the collector (WHERE "collector", in the folder the
# administrator's files were copied to) or on a bench (WHERE its name, in
# /root/from-admin there); its exit status. bn_run: the same, a failure if
# the block fails.
bn_exec() {
  local where=$1 name=$2 text
  shift 2
  text=$(bn_block "$name")
  [ -n "$text" ] || { fail "docs/benches.md has no block $name"; return 99; }
  bn_ran+=("$name")
  bn_mark "$where: $name $*"
  case $where in
    admin) mkdir -p "$bn_admin"; (cd "$bn_admin" && env PATH="$bn_bin:$PATH" "$@" bash -euo pipefail -c "$text") ;;
    collector) mkdir -p "$bn_at_collector"; (cd "$bn_at_collector" && env "$@" bash -euo pipefail -c "$text") ;;
    *) bn_in "$where" env "$@" bash -euo pipefail -c "cd /root/from-admin && $text" ;;
  esac
}
bn_run() { bn_exec "$@" || fail "block $2 on $1 failed"; }
# bn_mark TEXT: the guest's time and what the scenario does from then on
# (grep '^--- ' in the scenario's log: its steps' times).
bn_mark() { echo "--- $(uptime_s) s $*" >&2; }
# bn_page_complete: every block of the page was run, and nothing else.
bn_page_complete() {
  local page ran
  page=$(sed -n 's/^```sh \(..*\)$/\1/p' "$bn_page" | sort -u)
  ran=$(printf '%s\n' "${bn_ran[@]}" | sort -u)
  [ "$page" = "$ran" ] || fail "the page's blocks and the ones run differ: $(diff <(echo "$page") <(echo "$ran") | tr '\n' ' ')"
}
# bn_give FOLDER NAME FILE...: the administrator copies FILEs (from
# ~/workshop-ca) to FOLDER, as the page asks before each installation.
bn_give() {
  local folder=$1
  shift
  mkdir -p "$folder"
  (cd "$bn_admin" && cp "$@" "$folder/")
}
bn_give_bench() { local name=$1; shift; bn_give "$bn_dir/$name/root/root/from-admin" "$@"; }

# bn_collector_up: this guest is the collector, with the page's commands; the
# benches reach it as "collector" at the bridge's address 10.77.0.1.
bn_collector_up() {
  mkdir -p "$bn_dir" "$bn_shipped" "$bn_bin"
  mount --bind "$bn_examples" "$bn_shipped"
  ln -s "$ovgauge" "$bn_bin/ovgauge"
  bn_run admin authority
  bn_run admin certificate name=collector
  bn_give "$bn_at_collector" collector.key collector.pem ca.pem revoked.pem
  bn_run collector collector-files name=collector
  ip link add "$bn_bridge" type bridge
  ip address add 10.77.0.1/24 dev "$bn_bridge"
  ip link set "$bn_bridge" up
  cp /etc/hosts "$bn_dir/hosts.orig"
  echo "10.77.0.1 collector" >>/etc/hosts
  bn_run collector collector
}

# bn_bench_up NAME NUMBER: starts booting bench NAME at 10.77.0.NUMBER: a
# container on an overlay of this guest's root, with a machine ID and host
# name of its own, the package's examples where the package puts them, and
# the build's ovgauge.
bn_bench_up() {
  local name=$1 number=$2 dir=$bn_dir/$1
  local root=$dir/root units=$dir/root/etc/systemd/system
  mkdir -p "$dir/upper" "$dir/work" "$root"
  mount -t overlay overlay -o "lowerdir=/,upperdir=$dir/upper,workdir=$dir/work" "$root"
  systemd-id128 new >"$root/etc/machine-id"
  echo "$name" >"$root/etc/hostname"
  cp /etc/hosts "$root/etc/hosts"
  # Here the upload is tried again after 2 s instead of 30 s, which only
  # makes the wait shorter.
  mkdir -p "$units/systemd-journal-upload.service.d"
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
Description=A service bench
Requires=basic.target
After=basic.target
Wants=network-online.target
UNIT
  # Not on a bench: the guest's own scenarios, the service bench (the
  # updates here are started one by one), the collector's services; nor what
  # a container does without (users, logins, kernel settings, device nodes).
  local masks=(ovg-guest.service ovgauge-watch.service systemd-journal-remote.socket stunnel@journal-remote.service
               systemd-logind.service systemd-sysusers.service systemd-tmpfiles-setup-dev.service systemd-sysctl.service
               systemd-remount-fs.service dev-hugepages.mount systemd-journal-catalog-update.service
               systemd-update-done.service)
  systemd-run --quiet --unit="bench-$name" systemd-nspawn --quiet --keep-unit --register=no \
    --directory="$root" --machine="$name" --boot --network-bridge="$bn_bridge" --bind-ro="$OVG_BUILD" \
    --bind-ro="$bn_examples:$bn_shipped" \
    systemd.unit=bench.target systemd.show_status=error "${masks[@]/#/systemd.mask=}"
}

# bn_bench_setup NAME: the administrator's certificate for bench NAME, and
# the bench set up with the page's commands; the bench's verification key
# taken to the administrator's machine.
bn_bench_setup() {
  local name=$1 from=$bn_dir/$1/root/root/from-admin
  bn_give_bench "$name" "$name.key" "$name.pem" ca.pem
  bn_run "$name" bench-files name="$name"
  bn_run "$name" bench-sealing
  cp "$from/verification-key" "$bn_admin/$name.verification-key"
  bn_run "$name" bench-key-away
  [ ! -e "$from/verification-key" ] || fail "the verification key is still on $name"
  bn_run "$name" bench collector=collector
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

# bn_records: the gauges' records (ovgauge's structured entries) in a
# journal export (journalctl -o export --output-fields=$bn_fields) on
# standard input, as "bench machine-id serial result" lines, sorted. (awk: a
# python start costs the emulated guest a second or two.)
bn_fields=_HOSTNAME,_MACHINE_ID,OVGAUGE_SERIAL,OVGAUGE_RESULT
bn_records() {
  awk '/^$/ { if (s != "") print h, m, s, r; h = m = s = r = ""; next }
       /^_HOSTNAME=/ { h = substr($0, 11) } /^_MACHINE_ID=/ { m = substr($0, 13) }
       /^OVGAUGE_SERIAL=/ { s = substr($0, 16) } /^OVGAUGE_RESULT=/ { r = substr($0, 16) }
       END { if (s != "") print h, m, s, r }' | sort
}
bn_collector_records() {
  journalctl --directory="$bn_remote" _COMM=ovgauge -o export --output-fields="$bn_fields" --no-pager | bn_records
}
bn_bench_records() { bn_in "$1" journalctl _COMM=ovgauge -o export --output-fields="$bn_fields" --no-pager | bn_records; }
# bn_count SERIAL: how many records of SERIAL the collector holds (found
# through the journal's index).
bn_count() {
  journalctl --directory="$bn_remote" _COMM=ovgauge "OVGAUGE_SERIAL=$1" -o export --output-fields=OVGAUGE_SERIAL \
    --no-pager | grep -c "^OVGAUGE_SERIAL=$1\$" || true
}
# bn_held SERIAL N: waits until the collector holds N or more records of
# SERIAL, looking every 2 s.
bn_held() {
  local deadline=$((SECONDS + 180))
  while :; do
    [ "$(bn_count "$1")" -lt "$2" ] || return 0
    [ "$SECONDS" -lt "$deadline" ] || return 1
    pause 2
  done
}

# bn_entries SERIAL:HOST...: for each, a journal export entry (the upload's
# format) in $work/SERIAL.export: the collector's record of B1-0002 with
# SERIAL, host name HOST, a record ID of its own and the time now.
bn_entries() {
  local spec id
  journalctl --directory="$bn_remote" OVGAUGE_SERIAL=B1-0002 -o export -n 1 --no-pager >"$work/model.export"
  for spec in "$@"; do
    read -r id </proc/sys/kernel/random/uuid
    LC_ALL=C awk -v serial="${spec%%:*}" -v host="${spec#*:}" -v id="$id" -v now="${EPOCHSECONDS}000000" '
      BEGIN { print "__REALTIME_TIMESTAMP=" now }
      /^__/ { next }
      # A field in the export format'"'"'s binary form (its name alone on a line,
      # then its length and bytes): left out, as the record is all text.
      /^[A-Z0-9_]+$/ { print "left out: " $0 >"/dev/stderr"; next }
      !/^[A-Za-z0-9_]+=/ { next }
      {
        name = substr($0, 1, index($0, "=") - 1)
        if (name == "OVGAUGE_SERIAL") $0 = name "=" serial
        else if (name == "_HOSTNAME") $0 = name "=" host
        else if (name == "OVGAUGE_RECORD_ID") $0 = name "=" id
        else if (name == "MESSAGE") gsub(/B1-0002/, serial)
        print
      }
      END { print "" }' "$work/model.export" >"$work/${spec%%:*}.export"
    grep -q "^OVGAUGE_SERIAL=${spec%%:*}\$" "$work/${spec%%:*}.export" || fail "no export entry for ${spec%%:*}"
  done
}
# bn_post NAME CURL-OPTION...: sends the export entry in $work/NAME.export to
# the collector's terminator with curl; its answer in $work/NAME.curl.
bn_post() {
  local name=$1
  shift
  curl -sS --max-time 20 --cacert "$bn_admin/ca.pem" -H 'Content-Type: application/vnd.fdo.journal' \
    --data-binary "@$work/$name.export" "$@" https://collector:19532/upload >"$work/$name.curl" 2>&1
}

bn_down() {
  # Killed, not shut down: a bench's upload cut off mid-request would hold
  # its stop up for the unit's whole time-out.
  systemctl kill --signal=KILL bench-bench1 bench-bench2 2>/dev/null
  systemctl stop bench-bench1 bench-bench2 2>/dev/null
  local name
  for name in bench1 bench2; do umount "$bn_dir/$name/root" 2>/dev/null; done
  rm -f "$bn_bin/ovgauge"
  systemctl disable --now stunnel@journal-remote.service systemd-journal-remote.socket 2>/dev/null
  systemctl stop systemd-journal-remote.service
  ip link delete "$bn_bridge" 2>/dev/null
  [ ! -f "$bn_dir/hosts.orig" ] || cp "$bn_dir/hosts.orig" /etc/hosts
  umount "$bn_shipped" 2>/dev/null
  rm -rf /etc/systemd/journal-remote.conf.d /etc/systemd/system/systemd-journal-remote.service.d \
    /etc/systemd/system/systemd-journal-remote.socket.d /etc/stunnel/journal-remote.conf \
    /etc/ssl/private/journal-remote.pem /etc/ssl/certs/journal-remote.pem /etc/ssl/ca \
    "$bn_dir" "$bn_remote" "$bn_admin"
  systemctl daemon-reload
}

# Two benches send their records to the collector through the terminator:
# each gauge appears there once with its bench, whether updated under
# systemd or by hand; a bench cut off from the network during its updates
# delivers them once it is back; uploads without a valid certificate of the
# workshop's are refused; the benches' sealed journals verify with
# ovgauge history --verify-key, and a changed, cut or unsealed copy does not.
scenario_systemd_benches() {
  trap bn_down EXIT
  bn_collector_up
  bn_bench_up bench1 11
  bn_bench_up bench2 12
  bn_run admin certificate name=bench1
  bn_run admin certificate name=bench2
  bn_bench_init bench1
  bn_bench_init bench2
  # (bench1's in the foreground: the blocks run are counted there.)
  bn_bench_setup bench2 &
  bn_bench_setup bench1 || fail "bench1 was not set up"
  wait $! || fail "bench2 was not set up"

  # A gauge updated by hand on bench1, then one under systemd after it: once
  # the later is in, the earlier is too (checked at the end).
  bn_mark "updates on both benches"
  echo "bench bench1: ovgauge --simulate='serial B1-HAND' update, by hand"
  bn_in bench1 env HOME=/root "$OVG_BUILD/cli/ovgauge" --simulate='serial B1-HAND' update >/dev/null ||
    fail "the update by hand failed"
  bn_update bench1 'serial B1-0001' 'serial B1-0002' &
  bn_update bench2 'serial B2-0001' 'serial B2-0002; refuses-block'
  wait
  bn_held B1-0002 1 || fail "the collector has not bench1's records: $(ls -l "$bn_remote")"
  bn_held B2-0002 1 || fail "the collector has not bench2's records: $(ls -l "$bn_remote")"
  ls -l "$bn_remote"

  # A bench's certificate revoked (bench9, which never sent), and bench1's
  # renewed: the terminator restarts with the new list, bench1's upload with
  # its new certificate.
  bn_run admin certificate name=bench9
  bn_run admin revoke name=bench9
  bn_give "$bn_at_collector" revoked.pem
  bn_run collector revoked-list
  bn_run admin certificate name=bench1
  bn_give_bench bench1 bench1.key bench1.pem ca.pem
  bn_run bench1 bench-files name=bench1
  bn_run bench1 renew

  # bench2 off the network during its next updates, bench1 still on it: once
  # bench1's later record is in, bench2's are not.
  bn_mark "bench2 cut off"
  ip link set vb-bench2 down
  bn_update bench2 'serial B2-0001' 'serial B2-0003'
  bn_update bench1 'serial B1-0001'
  bn_held B1-0001 2 || fail "the collector has not bench1's update after its renewal: $(bn_in bench1 systemctl status systemd-journal-upload.service)"
  [ "$(bn_count B2-0001)" -eq 1 ] && [ "$(bn_count B2-0003)" -eq 0 ] ||
    fail "bench2's records reached the collector while it was cut off"
  ip link set vb-bench2 up
  bn_held B2-0003 1 || fail "bench2 did not deliver its records once back: $(bn_in bench2 systemctl status systemd-journal-upload.service)"
  bn_in bench2 journalctl -u systemd-journal-upload.service -o short-monotonic --no-pager | tail -n 5

  # Every record of each bench under systemd, with the bench's host name and
  # machine ID, once in the collector, as the benches' own journals hold
  # them.
  bn_mark "the records compared"
  bn_collector_records | grep -v ' B1-HAND ' | tee "$work/collector"
  { bn_bench_records bench1; bn_bench_records bench2; } | sort >"$work/benches-all"
  grep -v ' B1-HAND ' "$work/benches-all" >"$work/benches"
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
  journalctl --directory="$bn_remote" OVGAUGE_RESULT=failed -o export --output-fields="$bn_fields" --no-pager |
    bn_records >"$work/failed"
  [ "$(cat "$work/failed")" = "bench2 $id2 B2-0002 failed" ] || fail "the collector's failed gauges: $(cat "$work/failed")"
  # And as ovgauge reads them back: every bench's gauges with their bench
  # (its JSON's fields in the order the manual gives).
  "$ovgauge" history --directory "$bn_remote" --json >"$work/history" || fail "history of the collector failed"
  sed -E 's/.*"bench": *"([^"]*)".*"serial": *"([^"]*)".*"result": *"([^"]*)".*/\1 \2 \3/' "$work/history" |
    sort >"$work/history-rows"
  sed 's/^\(bench[12]\) [0-9a-f]* /\1 /' "$work/expected" | sort >"$work/history-expected"
  grep -v ' B1-HAND ' "$work/history-rows" | diff "$work/history-expected" - || fail "ovgauge history of the collector differs from the records sent"
  "$ovgauge" history --directory "$bn_remote" --serial B2-0002 --bench bench2 >"$work/one" || fail "history --serial failed"
  cat "$work/one"
  [ "$(grep -c B2-0002 "$work/one")" -eq 1 ] || fail "history --serial B2-0002 --bench bench2: $(cat "$work/one")"

  # Uploads the terminator refuses: another authority's certificate (with
  # systemd-journal-upload, from a journal file), none, bench9's revoked
  # one and an expired one of the workshop's (with curl).
  bn_mark "uploads refused"
  local other=$bn_dir/other
  mkdir -p "$other"
  openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -noenc -days 30 -subj /CN=other-ca \
    -keyout "$other/ca.key" -out "$other/ca.pem" 2>/dev/null
  openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -noenc -days 30 -subj /CN=intruder \
    -addext subjectAltName=DNS:intruder -CA "$other/ca.pem" -CAkey "$other/ca.key" \
    -keyout "$other/intruder.key" -out "$other/intruder.pem" 2>/dev/null
  (cd "$bn_admin" && openssl req -config ca.cnf -new -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -noenc \
     -subj /CN=expired -keyout expired.key -out expired.csr 2>/dev/null &&
   openssl ca -config ca.cnf -batch -notext -startdate 20200101000000Z -enddate 20200201000000Z \
     -in expired.csr -out expired.pem 2>/dev/null) || fail "openssl made no expired certificate"
  bn_entries INTRUDER-1:bench1 NOCERT-1:bench1 REVOKED-1:bench1 EXPIRED-1:bench1 B2-FORGED:bench1
  /lib/systemd/systemd-journal-remote --split-mode=none --output="$other/intruder.journal" "$work/INTRUDER-1.export"
  if /lib/systemd/systemd-journal-upload --url=https://collector:19532 --key="$other/intruder.key" \
       --cert="$other/intruder.pem" --trust="$bn_admin/ca.pem" --file="$other/intruder.journal" >"$work/intruder" 2>&1; then
    cat "$work/intruder"
    fail "the upload with another authority's certificate ended well"
  fi
  cat "$work/intruder"
  ! bn_post NOCERT-1 || fail "an upload without a certificate was taken: $(cat "$work/NOCERT-1.curl")"
  ! bn_post REVOKED-1 --cert "$bn_admin/bench9.pem" --key "$bn_admin/bench9.key" ||
    fail "an upload with a revoked certificate was taken: $(cat "$work/REVOKED-1.curl")"
  ! bn_post EXPIRED-1 --cert "$bn_admin/expired.pem" --key "$bn_admin/expired.key" ||
    fail "an upload with an expired certificate was taken: $(cat "$work/EXPIRED-1.curl")"
  cat "$work"/*.curl
  # A bench with a valid certificate sends a record in the other bench's
  # name: taken, as the page says, and the terminator's log names bench2.
  bn_post B2-FORGED --cert "$bn_admin/bench2.pem" --key "$bn_admin/bench2.key" ||
    fail "bench2's upload was refused: $(cat "$work/B2-FORGED.curl")"
  # Nothing refused is in the collector's history (status 1: nothing
  # matched), the forged record is, in bench1's name.
  local status=0
  "$ovgauge" history --directory "$bn_remote" --serial INTRUDER-1 --serial NOCERT-1 --serial REVOKED-1 \
    --serial EXPIRED-1 >"$work/refused" 2>&1 || status=$?
  [ "$status" -eq 1 ] || fail "a refused upload is in the collector's history (status $status): $(cat "$work/refused")"
  "$ovgauge" history --directory "$bn_remote" --serial B2-FORGED --json >"$work/forged"
  grep -q '"bench": *"bench1"' "$work/forged" || fail "the record in bench1's name: $(cat "$work/forged")"

  # The administrator's check names every connection's certificate and each
  # refusal's reason.
  bn_run collector check >"$work/check"
  cat "$work/check"
  local seen
  for seen in 'Certificate accepted at depth=0: CN=bench1' 'Certificate accepted at depth=0: CN=bench2' \
              'Rejected by CERT at depth=0: CN=intruder' 'Pre-verification error: unable to get local issuer certificate' \
              'Rejected by CERT at depth=0: CN=bench9' 'Pre-verification error: certificate revoked' \
              'Rejected by CERT at depth=0: CN=expired' 'Pre-verification error: certificate has expired' \
              'peer did not return a certificate'; do
    grep -qF "$seen" "$work/check" || fail "the terminator's log lacks: $seen"
  done

  # The seals: bench1's journal, its current file closed, copied to the
  # administrator's machine and checked with the bench's key (each file's
  # check takes the emulated guest seconds). Every file verifies but the one
  # closed when the key was made, whose records predate it: not sealed,
  # status 3. The records of the files that verified are listed.
  bn_in bench1 journalctl --rotate
  cp -r "$bn_dir/bench1/root/var/log/journal/$id1" "$bn_admin/bench1"
  status=0
  bn_exec admin verify name=bench1 >"$work/verify" 2>"$work/verify.all" || status=$?
  grep -v '^--- ' "$work/verify.all" >"$work/verify.err"
  cat "$work/verify.err"
  [ "$status" -eq 3 ] || fail "history --verify-key on bench1's files: status $status, not 3 (one file not sealed)"
  grep -q "^ovgauge: bench1/system@.*: verified$" "$work/verify.err" || fail "no archived journal file of bench1 verified"
  [ "$(grep -c ': not sealed (' "$work/verify.err")" -eq 1 ] &&
    ! grep -v ': verified$\|: not sealed (\|journal files verified, 1 not$' "$work/verify.err" ||
    fail "bench1's journal did not verify: $(cat "$work/verify.err")"
  grep -q ' B1-0002 ' "$work/verify" || fail "the records of bench1's verified files are not listed: $(cat "$work/verify")"
  # Copies of bench1's file that holds B1-0002: one with a byte of that
  # record changed, one cut short in the middle of its last record; and a
  # file of the same records without seals. None verifies, and none of
  # their records is listed.
  local bad=$bn_admin/bad file offset
  file=$(grep -laF 'OVGAUGE_SERIAL=B1-0002' "$bn_admin"/bench1/system@*.journal | head -n 1)
  [ -n "$file" ] || fail "no archived journal file of bench1 holds B1-0002"
  sha256sum "$file" >"$work/sums"
  mkdir -p "$bad"
  cp "$file" "$bad/changed.journal"
  offset=$(grep -boa 'OVGAUGE_SERIAL=B1-0002' "$bad/changed.journal" | head -n 1 | cut -d: -f1)
  printf 3 | dd of="$bad/changed.journal" bs=1 seek=$((offset + 21)) conv=notrunc status=none
  # (Read entry by entry: the journal's index still has the old value's hash.)
  journalctl --file="$bad/changed.journal" -o export --output-fields=OVGAUGE_SERIAL --no-pager |
    grep -q '^OVGAUGE_SERIAL=B1-0003$' || fail "the changed copy does not read B1-0003"
  cp "$file" "$bad/cut.journal"
  offset=$(grep -boa 'OVGAUGE_SERIAL=' "$bad/cut.journal" | tail -n 1 | cut -d: -f1)
  truncate -s $((offset + 8)) "$bad/cut.journal"
  journalctl --file="$file" -o export --no-pager >"$work/all.export"
  /lib/systemd/systemd-journal-remote --split-mode=none --seal=no --output="$bad/unsealed.journal" "$work/all.export"
  status=0
  (cd "$bn_admin" && "$ovgauge" history --verify-key bench1.verification-key --directory bad) >"$work/bad" \
    2>"$work/bad.err" || status=$?
  cat "$work/bad.err"
  [ "$status" -eq 3 ] && [ ! -s "$work/bad" ] || fail "the bad copies: status $status, records $(cat "$work/bad")"
  for seen in 'ovgauge: bad/changed.journal: altered or damaged (journalctl --verify: ' \
              'ovgauge: bad/cut.journal: altered or damaged (it is cut short: ' \
              'ovgauge: bad/unsealed.journal: not sealed (' 'ovgauge: 0 journal files verified, 3 not'; do
    grep -qF "$seen" "$work/bad.err" || fail "history --verify-key did not say: $seen"
  done
  # bench2's key does not verify bench1's file.
  status=0
  "$ovgauge" history --verify-key "$bn_admin/bench2.verification-key" --file "$file" >"$work/other" 2>&1 || status=$?
  cat "$work/other"
  [ "$status" -eq 3 ] && grep -qF ': altered or damaged (journalctl --verify: ' "$work/other" ||
    fail "bench1's file with bench2's key: status $status"
  # A key file without a key: said so, status 2, nothing checked.
  echo 'not a key' >"$work/no-key"
  status=0
  "$ovgauge" history --verify-key "$work/no-key" --directory "$bn_admin/bench1" >"$work/no-key.out" 2>&1 || status=$?
  cat "$work/no-key.out"
  [ "$status" -eq 2 ] && [ "$(wc -l <"$work/no-key.out")" -eq 1 ] && grep -q 'holds no verification key' "$work/no-key.out" ||
    fail "history --verify-key with a key file without a key: status $status"
  # Checking changed nothing of what it checked.
  sha256sum -c --quiet "$work/sums" || fail "the checked file changed"
  bn_page_complete

  # The gauge updated by hand: once in bench1's journal, and once in the
  # collector's history beside the ones updated under systemd.
  grep -c ' B1-HAND updated$' "$work/benches-all" >"$work/hand-bench" || true
  grep -c '^bench1 B1-HAND updated$' "$work/history-rows" >"$work/hand-collector" || true
  [ "$(cat "$work/hand-bench") $(cat "$work/hand-collector")" = "1 1" ] ||
    fail "the gauge updated by hand on bench1: $(cat "$work/hand-bench") records in its journal, $(cat "$work/hand-collector") in the collector's history (one each expected)"
  bn_mark "end"
}
