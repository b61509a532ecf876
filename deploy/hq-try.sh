#!/usr/bin/env bash
# HQ on one machine, for trying it out and for the failover drill:
#   PostgreSQL under pg_auto_failover's keeper (a monitor, a primary, a synchronous standby),
#   three hq-servers on the primary, nginx with TLS in front (a self-signed certificate made here).
#
#   deploy/hq-try.sh up     [--dir DIR] [--server PATH]   bring it up (DIR default ./hq-try)
#   deploy/hq-try.sh drill  [--dir DIR] [--server PATH]   up, clients writing, the primary killed
#   deploy/hq-try.sh status [--dir DIR]
#   deploy/hq-try.sh down   [--dir DIR]                   stop everything (DIR is kept)
#
# No password is built in: each is made at setup with openssl into DIR/secrets (owner-only) and
# handed to PostgreSQL's clients through libpq password files, never on a command line.
# Everything listens on 127.0.0.1 only: HQ at https://127.0.0.1:8443/hq (HQ_TRY_HTTPS_PORT).
set -euo pipefail
trap 'echo "hq-try: failed at line $LINENO (logs in $dir/logs)" >&2' ERR

cmd=${1:-}
[ $# -gt 0 ] && shift
dir=${HQ_TRY_DIR:-$PWD/hq-try}
server=${HQ_SERVER:-}
while [ $# -gt 0 ]; do
  case "$1" in
    --dir) dir=$2; shift 2 ;;
    --server) server=$2; shift 2 ;;
    *) echo "unknown argument $1" >&2; exit 2 ;;
  esac
done
dir=$(realpath -m "$dir")
here=$(cd "$(dirname "$0")" && pwd)
if [ -z "$server" ]; then
  server=$(command -v hq-server || true)
  for b in "$here/../build/gcc-asan/app/hq-server" "$here/../build/clang/app/hq-server" "$here/../build/release/app/hq-server"; do
    [ -z "$server" ] && [ -x "$b" ] && server=$(realpath "$b")
  done
fi

pgbin=/usr/lib/postgresql/15/bin
monitor_port=${HQ_TRY_MONITOR_PORT:-16000}
node_ports=(${HQ_TRY_NODE_PORTS:-16001 16002})
hq_ports=(${HQ_TRY_HQ_PORTS:-8801 8802 8803})
https_port=${HQ_TRY_HTTPS_PORT:-8443}
game_id=12
sock=$dir/sock
secrets=$dir/secrets

if [ "$(id -u)" -eq 0 ]; then pguser=postgres; else pguser=$(id -un); fi

# PostgreSQL and its keeper run as the database's own user, with its password file.
as_pg() {
  # The keeper keeps its state under the XDG folders: inside DIR, so a trial leaves nothing behind.
  local env=(env "PATH=$pgbin:$PATH" "PG_REGRESS_SOCK_DIR=$sock" "PGHOST=$sock" "PGPASSFILE=$secrets/pg.pgpass"
             "XDG_CONFIG_HOME=$dir/pg/xdg/config" "XDG_DATA_HOME=$dir/pg/xdg/data" "XDG_RUNTIME_DIR=$dir/pg/xdg/run")
  if [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "${env[@]}" "$@"; else "${env[@]}" "$@"; fi
}

psql_at() {  # port, database; SQL on standard input (so no secret is on a command line)
  as_pg "$pgbin/psql" -X -q -v ON_ERROR_STOP=1 -h "$sock" -p "$1" -d "$2" -At
}

wait_for() {  # seconds, description, command...
  local limit=$1 what=$2
  shift 2
  local end=$((SECONDS + limit))
  until "$@" >/dev/null 2>&1; do
    [ $SECONDS -lt $end ] || { echo "timed out waiting for $what" >&2; return 1; }
    sleep 0.2
  done
}

node_state() {  # port -> "primary" | "standby" | ""
  local r
  # Promoted but still read-only (the keeper waits for the old primary's demotion) is no primary.
  r=$(echo "SELECT pg_is_in_recovery() OR current_setting('transaction_read_only') = 'on'" |
    psql_at "$1" postgres 2>/dev/null) || return 0
  case "$r" in f) echo primary ;; t) echo standby ;; esac
}

is_primary() { [ "$(node_state "$1")" = primary ]; }
is_standby() { [ "$(node_state "$1")" = standby ]; }

is_synchronous() {  # the primary on port $1 waits for a standby at each commit
  [ "$(echo "SELECT count(*) FROM pg_stat_replication WHERE sync_state IN ('sync', 'quorum')" |
    psql_at "$1" postgres)" -ge 1 ]
}

new_secret() {  # file: 32 random letters and digits, owner-only
  [ -s "$1" ] && return 0
  (umask 077 && openssl rand -base64 48 | tr -dc 'A-Za-z0-9' | head -c 32 >"$1")
}

hba() {  # the only ways in: the owner on the private socket, TLS with a password from loopback
  cat >"$1/pg_hba.conf" <<EOF
local   all          $pguser                         peer
local   replication  $pguser                         peer
hostssl all          all            127.0.0.1/32     scram-sha-256
hostssl replication  pgautofailover_replicator 127.0.0.1/32 scram-sha-256
EOF
  [ "$(id -u)" -eq 0 ] && chown postgres: "$1/pg_hba.conf"
  # ALTER SYSTEM's file is read last: loopback only, whatever the keeper's own file says.
  echo "listen_addresses = '127.0.0.1'" >>"$1/postgresql.auto.conf"
}

running() { [ -f "$dir/run/$1.pid" ] && kill -0 "$(cat "$dir/run/$1.pid")" 2>/dev/null; }

start_keeper() {  # name, data folder
  running "$1" && return 0
  as_pg nohup pg_autoctl run --pgdata "$2" >>"$dir/logs/$1.log" 2>&1 &
  echo $! >"$dir/run/$1.pid"
}

up() {
  [ -n "$server" ] && [ -x "$server" ] || { echo "no hq-server found: give --server PATH" >&2; exit 2; }
  command -v pg_autoctl >/dev/null || { echo "install postgresql-15-auto-failover" >&2; exit 2; }
  mkdir -p "$dir"/{logs,run,pg,nginx,tls} "$secrets" "$sock"
  chmod 700 "$dir" "$secrets" "$sock" "$dir/pg"
  [ "$(id -u)" -eq 0 ] && chown postgres: "$sock" "$dir/pg" && chmod 711 "$dir"

  for s in autoctl_node replicator hq game dashboard; do new_secret "$secrets/$s.secret"; done
  # The keepers' and the database's clients; the servers' (the application role only).
  (umask 077
   printf '127.0.0.1:*:*:autoctl_node:%s\n127.0.0.1:*:*:pgautofailover_replicator:%s\n' \
     "$(cat "$secrets/autoctl_node.secret")" "$(cat "$secrets/replicator.secret")" >"$secrets/pg.pgpass"
   printf '127.0.0.1:*:hq:hq:%s\n' "$(cat "$secrets/hq.secret")" >"$secrets/hq.pgpass")
  [ "$(id -u)" -eq 0 ] && chown postgres: "$secrets/pg.pgpass" && chmod 711 "$secrets"

  if [ ! -s "$dir/tls/hq.crt" ]; then
    (umask 077 && openssl req -x509 -newkey rsa:2048 -nodes -days 30 -subj /CN=localhost \
      -addext "subjectAltName=DNS:localhost,IP:127.0.0.1" -keyout "$dir/tls/hq.key" -out "$dir/tls/hq.crt" 2>/dev/null)
  fi

  # The monitor.
  if [ ! -d "$dir/pg/monitor" ]; then
    as_pg pg_autoctl create monitor --pgdata "$dir/pg/monitor" --pgport "$monitor_port" --hostname 127.0.0.1 \
      --ssl-self-signed --skip-pg-hba >>"$dir/logs/monitor.log" 2>&1
    hba "$dir/pg/monitor"
  fi
  start_keeper monitor "$dir/pg/monitor"
  wait_for 60 "the monitor" as_pg "$pgbin/pg_isready" -q -h "$sock" -p "$monitor_port" -d pg_auto_failover
  sleep 1
  # Passwords through standard input; the failover timing for a loss noticed within seconds:
  # health checks each second, a node unheard of for 3 s is down, and a primary that cannot be
  # reached is taken as demoted after 4 s (its own keeper demotes it after 3 s without the
  # monitor or the standby, so two primaries never take writes at once).
  psql_at "$monitor_port" pg_auto_failover <<EOF
ALTER ROLE autoctl_node PASSWORD '$(cat "$secrets/autoctl_node.secret")';
ALTER SYSTEM SET pgautofailover.health_check_period = 1000;
ALTER SYSTEM SET pgautofailover.health_check_timeout = 1000;
ALTER SYSTEM SET pgautofailover.health_check_max_retries = 1;
ALTER SYSTEM SET pgautofailover.health_check_retry_delay = 500;
ALTER SYSTEM SET pgautofailover.node_considered_unhealthy_timeout = 3000;
ALTER SYSTEM SET pgautofailover.primary_demote_timeout = 4000;
SELECT pg_reload_conf() \g /dev/null
EOF
  local monitor="postgres://autoctl_node@127.0.0.1:$monitor_port/pg_auto_failover?sslmode=require"

  # The primary, then the standby (a base backup of it, synchronous once it has caught up).
  local i
  for i in 1 2; do
    local data="$dir/pg/node$i" port=${node_ports[$((i - 1))]}
    if [ ! -d "$data" ]; then
      as_pg pg_autoctl create postgres --pgdata "$data" --pgport "$port" --pghost "$sock" --listen 127.0.0.1 --hostname 127.0.0.1 \
        --name "node$i" --dbname hq --monitor "$monitor" --ssl-self-signed --skip-pg-hba \
        >>"$dir/logs/node$i.log" 2>&1 &
      wait_for 120 "node$i to be created" test -f "$data/PG_VERSION"
      wait $! || { tail -20 "$dir/logs/node$i.log" >&2; exit 1; }
      hba "$data"
      as_pg pg_autoctl config set --pgdata "$data" timeout.network_partition_timeout 3 >/dev/null
    fi
    start_keeper "node$i" "$data"
    if [ $i -eq 1 ]; then
      wait_for 60 "the primary" is_primary "$port"
      psql_at "$port" hq <<EOF
ALTER ROLE pgautofailover_replicator PASSWORD '$(cat "$secrets/replicator.secret")';
DO \$\$ BEGIN
  IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = 'hq') THEN CREATE ROLE hq LOGIN; END IF;
END \$\$;
ALTER ROLE hq PASSWORD '$(cat "$secrets/hq.secret")';
ALTER DATABASE hq OWNER TO hq;
GRANT ALL ON SCHEMA public TO hq;
-- The dashboard's long reads on the standby are not cut short by the primary's clean-ups.
ALTER SYSTEM SET hot_standby_feedback = on;
SELECT pg_reload_conf() \g /dev/null
EOF
    fi
  done
  wait_for 120 "the standby" is_standby "${node_ports[1]}"
  wait_for 120 "synchronous replication" is_synchronous "${node_ports[0]}"

  # The servers: any node may be the primary; each finds the one that takes writes.
  local conn="host=127.0.0.1,127.0.0.1 port=${node_ports[0]},${node_ports[1]} dbname=hq user=hq sslmode=require target_session_attrs=read-write"
  echo "$conn" >"$dir/run/hq.conninfo"
  PGPASSFILE="$secrets/hq.pgpass" "$server" admin create-game --id "$game_id" --name "Deep Haul" \
    --secret-file "$secrets/game.secret" --pg "$conn" >>"$dir/logs/admin.log" 2>&1 || true
  local p n=0
  for p in "${hq_ports[@]}"; do
    n=$((n + 1))
    running "hq$n" && continue
    PGPASSFILE="$secrets/hq.pgpass" nohup "$server" serve --port "$p" --pg "$conn" --trusted-proxies 127.0.0.1 \
      --pool 8 --lanes 2 --rollup-slot "$n" >>"$dir/logs/hq$n.log" 2>&1 &
    echo $! >"$dir/run/hq$n.pid"
  done
  for p in "${hq_ports[@]}"; do wait_for 30 "hq-server on $p" curl -sf "http://127.0.0.1:$p/healthz"; done

  # nginx with TLS in front.
  sed -e "s|@DIR@|$dir|g" -e "s|@HTTPS_PORT@|$https_port|g" \
      -e "s|@UPSTREAMS@|$(for p in "${hq_ports[@]}"; do printf 'server 127.0.0.1:%s max_fails=1 fail_timeout=5s; ' "$p"; done)|" \
      -e "s|@USER@|$([ "$(id -u)" -eq 0 ] && echo 'user root;' || true)|" \
      "$here/nginx-try.conf.in" >"$dir/nginx/nginx.conf"
  [ -f "$dir/nginx/nginx.pid" ] && kill -0 "$(cat "$dir/nginx/nginx.pid")" 2>/dev/null ||
    /usr/sbin/nginx -p "$dir/nginx" -c "$dir/nginx/nginx.conf" -e "$dir/logs/nginx-error.log"
  wait_for 30 "nginx" curl -sf --cacert "$dir/tls/hq.crt" "https://127.0.0.1:$https_port/healthz"
  status
  echo "HQ: https://127.0.0.1:$https_port/hq (certificate $dir/tls/hq.crt; game $game_id, key in $secrets/game.secret)"
}

status() {
  local i
  for i in 1 2; do echo "node$i (port ${node_ports[$((i - 1))]}): $(node_state "${node_ports[$((i - 1))]}")"; done
  as_pg pg_autoctl show state --pgdata "$dir/pg/node1" 2>/dev/null || true
}

down() {
  [ -f "$dir/nginx/nginx.pid" ] && kill "$(cat "$dir/nginx/nginx.pid")" 2>/dev/null || true
  local f
  for f in "$dir"/run/hq*.pid; do [ -f "$f" ] && kill "$(cat "$f")" 2>/dev/null; rm -f "$f"; done
  for f in node2 node1 monitor; do
    [ -d "$dir/pg/$f" ] && as_pg pg_autoctl stop --pgdata "$dir/pg/$f" >/dev/null 2>&1 || true
    rm -f "$dir/run/$f.pid"
  done
}

descendants() {
  local c
  for c in $(pgrep -P "$1" || true); do
    echo "$c"
    descendants "$c"
  done
}

# The whole node lost at once, keeper and database: every process of it frozen, then killed.
kill_node() {
  local top
  top=$(cat "$dir/run/node$1.pid")
  local pids=("$top" $(descendants "$top"))
  kill -STOP "${pids[@]}" 2>/dev/null || true
  kill -KILL "${pids[@]}" 2>/dev/null || true
}

drill() {
  up
  local primary=1 other=2
  is_primary "${node_ports[0]}" || { primary=2; other=1; }
  local result="$dir/run/drill.json"
  python3 "$here/hq_drill_clients.py" --url "https://127.0.0.1:$https_port" --ca "$dir/tls/hq.crt" \
    --game "$game_id" --secret-file "$secrets/game.secret" --clients 24 --seconds 40 \
    --kill-after 10 --mark "$dir/run/killed" --out "$result" &
  local clients=$!
  while [ ! -f "$dir/run/killed" ]; do sleep 0.05; done
  local t0
  t0=$(date +%s.%N)
  kill_node "$primary"
  echo "killed node$primary (the primary) at $t0"
  wait_for 60 "the standby's promotion" is_primary "${node_ports[$((other - 1))]}"
  local t1
  t1=$(date +%s.%N)
  echo "node$other takes writes $(echo "$t1 - $t0" | bc) s after the kill"
  wait "$clients"
  local port=${node_ports[$((other - 1))]}
  python3 - "$result" "$t0" "$t1" <<EOF
import json, sys
r = json.load(open(sys.argv[1]))
r["promotedSeconds"] = round(float(sys.argv[3]) - float(sys.argv[2]), 2)
json.dump(r, open(sys.argv[1], "w"))
EOF
  {
    echo "SELECT 'progress', COALESCE(SUM(attempts), 0) FROM progress;"
    echo "SELECT 'sessions', COUNT(*) FROM session_records;"
    echo "SELECT 'receipts', COUNT(*) FROM payments;"
  } | psql_at "$port" hq >"$dir/run/stored.txt"
  python3 - "$result" "$dir/run/stored.txt" <<'EOF'
import json, sys
r = json.load(open(sys.argv[1]))
stored = dict(line.split("|") for line in open(sys.argv[2]).read().split())
ok = True
for kind in ("progress", "sessions", "receipts"):
    a, s = r["acknowledged"][kind], int(stored[kind])
    print(f"{kind}: {a} acknowledged, {s} stored" + ("" if a == s else "  <-- MISMATCH"))
    ok = ok and a == s
print(f"promoted {r['promotedSeconds']} s after the kill; the first write sent after the kill answered "
      f"success {r['writesResumedSeconds']} s after it; a client's longest wait for one write "
      f"{r['longestOutageSeconds']} s; answers {r['answers']}; unanswered {r['unanswered']}")
ok = ok and r["unanswered"] == 0 and r["promotedSeconds"] <= 10 and not r["badAnswers"]
print("DRILL", "PASSED" if ok else "FAILED")
sys.exit(0 if ok else 1)
EOF
}

case "$cmd" in
  up) up ;;
  down) down ;;
  status) status ;;
  drill) drill ;;
  *) sed -n '2,12p' "$0" >&2; exit 2 ;;
esac
