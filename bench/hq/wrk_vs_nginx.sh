#!/usr/bin/env bash
# Throughput and p99 latency of hq-server on loopback, each as a ratio to nginx serving a static
# JSON answer of the same size at the same concurrency.
#
#   bash bench/hq/wrk_vs_nginx.sh [path/to/hq-server]
#
# Then, on the last backend: a normal client's p99 latency (and the server's memory) beside 10,000
# idle connections, 1,000 bodies sent a byte at a time, and 600 connections to a server limited to
# 300 descriptors, each from one other address; and three servers behind nginx against one.
#
# Each backend: /initialize of known devices; /updatePlayerProgress as the benchmark has always
# sent it (no delivery key), at CONNECTIONS and again at CROWD connections; and with a fresh
# "progressKey" on every report, as the game's client sends it (each report then also stores its
# key).
#
# Environment: DURATION (seconds per run, default 8), CONNECTIONS (default 64), CROWD (the larger
# concurrency, default 256; 0 skips), THREADS (wrk threads, default 4), DEVICES (known devices
# cycled through, default 1000), BACKENDS ("sqlite postgres" by default; postgres is skipped when
# it cannot start), IDLE (idle connections, default 10000; 0 skips), CLUSTER (1 runs the
# three-server comparison on PostgreSQL, the default; CLUSTER_CORES places its parts, see cluster();
# CLUSTER_SERVE_ARGS adds options of its servers, CLUSTER_LANES the lanes of each of three), COMPARE (0 skips the comparisons with nginx),
# PLAYERS (players the progress reports go to, default 200). PostgreSQL runs with its durable defaults.
set -euo pipefail
cd "$(dirname "$0")/../.."

server=${1:-build/release/app/hq-server}
duration=${DURATION:-8}
connections=${CONNECTIONS:-64}
crowd=${CROWD:-256}
threads=${THREADS:-4}
devices=${DEVICES:-1000}
backends=${BACKENDS:-sqlite postgres}
port=18471
nginx_port=18472
game=4242

[ -x "$server" ] || { echo "no hq-server at $server (build it first)" >&2; exit 1; }
command -v wrk >/dev/null || { echo "wrk is not installed" >&2; exit 1; }
command -v nginx >/dev/null || [ -x /usr/sbin/nginx ] || { echo "nginx is not installed" >&2; exit 1; }
nginx_bin=$(command -v nginx || echo /usr/sbin/nginx)

work=$(mktemp -d "${BENCH_TMP:-/tmp}/hq-bench.XXXXXX")
server_pid=""
server_pids=()
nginx_pid=""
proxy_pid=""
pg_started=""
cleanup() {
  for p in "${server_pids[@]}"; do kill "$p" 2>/dev/null || true; done
  [ -n "$nginx_pid" ] && kill "$nginx_pid" 2>/dev/null || true
  [ -n "$proxy_pid" ] && kill "$proxy_pid" 2>/dev/null || true
  [ -n "$pg_started" ] && bash scripts/test-postgres.sh stop >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT

secret="bench-$(head -c 12 /dev/urandom | od -An -tx1 | tr -d ' \n')"
printf '%s\n' "$secret" >"$work/secret"
common="clientApiVersion=1.2&secretKey=$secret&gameId=$game"

device_body() {
  echo "$common&platform=2&environment=3&deviceId=bench-device-$1&userAge=3&lang=English&deviceModel=Bench+Phone&deviceOs=Android+13&clientVersion=1.0"
}
progress_body() {
  echo "$common&playerId=$1&playerToken=$2&progress=%5B%7B%22stepName%22%3A%22L001%22%2C%22stepCount%22%3A1%2C%22stepDuration%22%3A30%2C%22status%22%3A0%7D%5D"
}

# A wrk script that cycles through the bodies in the given file, one per line. With "keyed", each
# request gets a "progressKey" no other request of any run has.
make_lua() {
  local bodies=$1 path=$2 out=$3 keyed=${4:-}
  {
    echo 'wrk.method = "POST"'
    echo 'wrk.headers["Content-Type"] = "application/x-www-form-urlencoded"'
    echo 'local bodies = {}'
    echo "for line in io.lines(\"$bodies\") do bodies[#bodies + 1] = line end"
    echo 'local i = 0'
    if [ -n "$keyed" ]; then
      # wrk runs a Lua state per thread: setup() gives each its own number for its keys.
      echo 'local threads = 0'
      echo 'function setup(thread) threads = threads + 1; thread:set("tid", threads) end'
      echo "local run = \"$(date +%s%N)\""
      echo "request = function() i = i + 1; return wrk.format(nil, \"$path\", nil, bodies[(i % #bodies) + 1] .. \"&progressKey=\" .. run .. \"-\" .. tid .. \"-\" .. i) end"
    else
      echo "request = function() i = i + 1; return wrk.format(nil, \"$path\", nil, bodies[(i % #bodies) + 1]) end"
    fi
  } >"$out"
}

# Prints "requests_per_second p99_ms".
run_wrk() {
  local url=$1 lua=$2
  local out
  out=$(${WRK_PREFIX:-} wrk -t"$threads" -c"$connections" -d"${duration}s" --latency -s "$lua" "$url")
  local rps p99
  rps=$(awk '/^Requests\/sec:/ {print $2}' <<<"$out")
  p99=$(awk '$1 == "99%" {v=$2; if (v ~ /us$/) {sub(/us$/,"",v); v=v/1000} else if (v ~ /ms$/) {sub(/ms$/,"",v)} else if (v ~ /s$/) {sub(/s$/,"",v); v=v*1000}; print v}' <<<"$out")
  local errors
  errors=$(awk '/Non-2xx|Socket errors/ {print}' <<<"$out")
  [ -n "$errors" ] && echo "  wrk: $errors" >&2
  echo "$rps $p99"
}

# start_server PORT STORE-ARGS... (extra serve options in SERVE_ARGS)
start_server() {
  local at=$1
  shift
  local store_args=("$@")
  "$server" admin create-game --id "$game" --name bench --secret-file "$work/secret" "${store_args[@]}" \
    >/dev/null 2>&1 || true
  ${SERVE_PREFIX:-} "$server" serve --port "$at" --base-path /hq --rate-address 0 --rate-device 0 --no-access-log \
    --threads $(( (crowd > connections ? crowd : connections) + 16 )) ${SERVE_ARGS:-} "${store_args[@]}" 2>>"$work/server.log" &
  server_pids+=($!)
  server_pid=$!
  wait_up "$at"
}

wait_up() {
  for _ in $(seq 100); do
    curl -sf "http://127.0.0.1:$1/healthz" >/dev/null && return 0
    sleep 0.05
  done
  cat "$work/server.log" >&2
  return 1
}

stop_server() {
  for p in "${server_pids[@]}"; do kill "$p" 2>/dev/null || true; done
  for p in "${server_pids[@]}"; do wait "$p" 2>/dev/null || true; done
  server_pids=()
  server_pid=""
}

# Registers the devices and writes the bodies of both benchmarks.
prepare_bodies() {
  : >"$work/init.txt"
  : >"$work/progress.txt"
  for i in $(seq 1 "$devices"); do device_body "$i" >>"$work/init.txt"; done
  local n=0
  while read -r body; do
    local answer id token
    answer=$(curl -s -d "$body" "http://127.0.0.1:$port/hq/initialize")
    id=$(grep -o '"playerId":[0-9]*' <<<"$answer" | cut -d: -f2)
    token=$(grep -o '"playerToken":"[^"]*"' <<<"$answer" | cut -d'"' -f4)
    n=$((n + 1))
    # Progress goes to the first PLAYERS players (200), with their tokens as the game's client
    # sends them: enough to spread the writes over many rows.
    [ "$n" -le "${PLAYERS:-200}" ] && progress_body "$id" "$token" >>"$work/progress.txt"
  done <"$work/init.txt"
  make_lua "$work/init.txt" /hq/initialize "$work/init.lua"
  make_lua "$work/progress.txt" /hq/updatePlayerProgress "$work/progress.lua"
  make_lua "$work/progress.txt" /hq/updatePlayerProgress "$work/keyed.lua" keyed
}

# nginx with the same answer size as /initialize.
answer=$(mktemp)
{
  start_server "$port" --store "$work/size.sqlite"
  curl -s -d "$(device_body 1)" "http://127.0.0.1:$port/hq/initialize" >"$answer"
  stop_server
}
size=$(wc -c <"$answer")
static=$(printf '%*s' "$size" '' | tr ' ' 'x')
static="{\"ServerReturnCode\":0,\"pad\":\"${static:0:$((size - 31))}\"}"
mkdir -p "$work/nginx"
cat >"$work/nginx/nginx.conf" <<CONF
worker_processes auto;
daemon off;
pid $work/nginx/nginx.pid;
error_log $work/nginx/error.log;
events { worker_connections 4096; }
http {
  access_log off;
  client_body_temp_path $work/nginx;
  proxy_temp_path $work/nginx;
  fastcgi_temp_path $work/nginx;
  uwsgi_temp_path $work/nginx;
  scgi_temp_path $work/nginx;
  server {
    listen 127.0.0.1:$nginx_port;
    keepalive_requests 1000000;
    location / { default_type application/json; return 200 '$static'; }
  }
}
CONF
"$nginx_bin" -c "$work/nginx/nginx.conf" -p "$work/nginx" &
nginx_pid=$!
sleep 0.5
for i in 1 2; do device_body "$i"; done >"$work/nginx-bodies.txt"
make_lua "$work/nginx-bodies.txt" /hq/initialize "$work/nginx.lua"
echo "answer size: $size bytes; wrk -t$threads -c$connections -d${duration}s; nproc $(nproc); load $(cut -d' ' -f1 /proc/loadavg)"
echo "(nginx is measured right before each run, so both see the same machine load)"
printf '%-40s %10s %8s %10s %8s %10s %10s\n' "run" "req/s" "p99 ms" "nginx r/s" "p99 ms" "rps/nginx" "p99/nginx"

# compare NAME LUA CONNECTIONS: nginx, then the server, at that concurrency.
compare() {
  local name=$1 lua=$2 saved=$connections
  connections=$3
  read -r nginx_rps nginx_p99 < <(run_wrk "http://127.0.0.1:$nginx_port" "$work/nginx.lua")
  read -r rps p99 < <(run_wrk "http://127.0.0.1:$port" "$lua")
  connections=$saved
  report "$name" "$rps" "$p99"
}

report() {
  local name=$1 rps=$2 p99=$3
  printf '%-40s %10.0f %8.2f %10.0f %8.2f %10.2f %10.2f\n' "$name" "$rps" "$p99" "$nginx_rps" "$nginx_p99" \
    "$(awk -v a="$rps" -v b="$nginx_rps" 'BEGIN {print a / b}')" \
    "$(awk -v a="$p99" -v b="$nginx_p99" 'BEGIN {print a / b}')"
}

# Three servers on one PostgreSQL behind nginx, against one server behind the same nginx (and
# alone, without the hop), at CONNECTIONS and CROWD clients: /initialize of known devices and
# progress writes. So that three servers on one machine stand for three machines, each server,
# the balancer, PostgreSQL and wrk get cores of their own (CLUSTER_CORES: "wrk nginx pg server1
# server2 server3" as taskset lists; the default needs 15 cores). Beside each run: the database's
# commits and WAL syncs (its commit rounds) per second and its CPU (cores busy), so a run the
# database limits shows as such.
cluster() {
  local pg=$1
  read -r wrk_cores proxy_cores pg_cores s1 s2 s3 <<<"${CLUSTER_CORES:-0-4 5-8 12-14 9 10 11}"
  local server_cores=("$s1" "$s2" "$s3")
  local proxy_workers
  proxy_workers=$(taskset -c "$proxy_cores" nproc)
  local pg_dir
  pg_dir=$(sed -n 's/^host=\([^ ]*\).*/\1/p' <<<"$pg")
  local pg_main
  pg_main=$(head -1 "$pg_dir/data/postmaster.pid")
  # Backends are forked from the postmaster and inherit its cores.
  for p in $pg_main $(ps -o pid= --ppid "$pg_main"); do taskset -a -pc "$pg_cores" "$p" >/dev/null; done
  pg_sql() { psql "$pg" -XAtqc "$1"; }
  pg_cpu() { local t=0; for p in $pg_main $(ps -o pid= --ppid "$pg_main"); do
      t=$((t + $(awk '{print $14 + $15}' "/proc/$p/stat" 2>/dev/null || echo 0))); done; echo "$t"; }
  pg_counts() { pg_sql "SELECT (SELECT xact_commit FROM pg_stat_database WHERE datname = current_database()), wal_sync FROM pg_stat_wal"; }
  local saved_prefix=${WRK_PREFIX:-}
  WRK_PREFIX="taskset -c $wrk_cores"
  local saved_threads=$threads
  threads=$(taskset -c "$wrk_cores" nproc)

  # proxy_conf N: the balancer in front of N servers (ports port+21..). Keep-alive to the
  # servers, for as many requests as a connection carries, and let go of an idle connection
  # before the server does (5 s), so nginx never writes a request into one being closed.
  proxy_conf() {
    local n=$1 ups=""
    for k in $(seq "$n"); do ups="$ups server 127.0.0.1:$((port + 20 + k));"; done
    cat >"$work/nginx/proxy.conf" <<CONF
worker_processes $proxy_workers;
daemon off;
pid $work/nginx/proxy.pid;
error_log $work/nginx/proxy-error.log;
events { worker_connections 8192; }
http {
  access_log off;
  client_body_temp_path $work/nginx;
  proxy_temp_path $work/nginx;
  fastcgi_temp_path $work/nginx;
  uwsgi_temp_path $work/nginx;
  scgi_temp_path $work/nginx;
  upstream hq { $ups keepalive 512; keepalive_requests 1000000; keepalive_timeout 4s; }
  server {
    listen 127.0.0.1:$((nginx_port + 10)) reuseport;
    keepalive_requests 1000000;
    location / { proxy_pass http://hq; proxy_http_version 1.1; proxy_set_header Connection ""; }
  }
}
CONF
  }

  # measure LABEL N URL POOL: N servers of POOL connections each, the two operations at both
  # concurrencies through URL.
  measure() {
    local label=$1 n=$2 url=$3 pool=$4
    for k in $(seq "$n"); do
      SERVE_PREFIX="taskset -c ${server_cores[$((k - 1))]}" SERVE_ARGS="--rollup-slot $k ${SERVE_LANES:-} ${CLUSTER_SERVE_ARGS:-}" \
        start_server $((port + 20 + k)) --pg "$pg" --pool "$pool"
    done
    if [ "$url" = proxy ]; then
      proxy_conf "$n"
      taskset -c "$proxy_cores" "$nginx_bin" -c "$work/nginx/proxy.conf" -p "$work/nginx" &
      proxy_pid=$!
      sleep 0.5
      url="http://127.0.0.1:$((nginx_port + 10))"
    else
      url="http://127.0.0.1:$((port + 21))"
    fi
    # Every server learns the devices and players (a fresh one registers each once).
    local saved_duration=$duration
    duration=3
    run_wrk "$url" "$work/init.lua" >/dev/null
    run_wrk "$url" "$work/progress.lua" >/dev/null
    duration=$saved_duration
    local c saved_connections=$connections
    for c in "$connections" $([ "$crowd" -gt 0 ] && echo "$crowd"); do
      connections=$c
      for op in init progress; do
        local cpu0 counts0 cpu1 counts1 rps p99 sampler
        cpu0=$(pg_cpu)
        counts0=$(pg_counts)
        # What the database's sessions wait for meanwhile: row locks, the log's flush, or nothing.
        ( while :; do pg_sql "SELECT count(*) FILTER (WHERE wait_event_type = 'Lock'),
            count(*) FILTER (WHERE wait_event IN ('WALSync', 'WALWrite', 'SyncRep')),
            count(*) FILTER (WHERE state = 'active' AND wait_event IS NULL)
            FROM pg_stat_activity WHERE backend_type = 'client backend' AND pid <> pg_backend_pid()"; sleep 0.2; done \
          >"$work/waits.txt" 2>/dev/null ) &
        sampler=$!
        read -r rps p99 < <(run_wrk "$url" "$work/$op.lua")
        kill "$sampler" 2>/dev/null || true
        wait "$sampler" 2>/dev/null || true
        cpu1=$(pg_cpu)
        counts1=$(pg_counts)
        local waits
        waits=$(awk -F'|' 'NF == 3 {l += $1; w += $2; r += $3; n++} END {if (n) printf "waiting on rows %.1f, on the log %.1f, running %.1f", l / n, w / n, r / n}' "$work/waits.txt")
        local commits syncs
        commits=$(( $(cut -d'|' -f1 <<<"$counts1") - $(cut -d'|' -f1 <<<"$counts0") ))
        syncs=$(( $(cut -d'|' -f2 <<<"$counts1") - $(cut -d'|' -f2 <<<"$counts0") ))
        results["$label $op $c"]=$rps
        printf '%-28s %-9s -c%-4s %9.0f req/s  p99 %7.2f ms   db: %7.0f commits/s %7.0f WAL syncs/s  %4.1f cores  %5.1f req/commit; sessions %s\n' \
          "$label" "$op" "$c" "$rps" "$p99" "$(awk -v a="$commits" -v d="$duration" 'BEGIN {print a / d}')" \
          "$(awk -v a="$syncs" -v d="$duration" 'BEGIN {print a / d}')" \
          "$(awk -v a="$cpu0" -v b="$cpu1" -v d="$duration" 'BEGIN {print (b - a) / 100 / d}')" \
          "$(awk -v r="$rps" -v a="$commits" -v d="$duration" 'BEGIN {print a ? r * d / a : 0}')" "$waits"
      done
    done
    connections=$saved_connections
    stop_server
    if [ -n "$proxy_pid" ]; then
      kill "$proxy_pid" 2>/dev/null || true
      wait "$proxy_pid" 2>/dev/null || true
      proxy_pid=""
    fi
  }

  declare -A results
  echo "cluster on PostgreSQL: wrk on cores $wrk_cores, nginx on $proxy_cores, PostgreSQL on $pg_cores, servers on ${server_cores[*]}; load $(cut -d' ' -f1 /proc/loadavg)"
  # Three servers share the database's commits: with two lanes each (CLUSTER_LANES) against one
  # server's eight, their commits carry as many reports as one server's, or more.
  measure "one server" 1 direct 16
  measure "one server behind nginx" 1 proxy 16
  SERVE_LANES="--lanes ${CLUSTER_LANES:-2}" measure "three servers behind nginx" 3 proxy 16
  for c in "$connections" $([ "$crowd" -gt 0 ] && echo "$crowd"); do
    for op in init progress; do
      printf 'postgres %-9s -c%-4s three servers behind nginx / one behind nginx %.2f x, / one alone %.2f x\n' "$op" "$c" \
        "$(awk -v a="${results["three servers behind nginx $op $c"]}" -v b="${results["one server behind nginx $op $c"]}" 'BEGIN {print a / b}')" \
        "$(awk -v a="${results["three servers behind nginx $op $c"]}" -v b="${results["one server $op $c"]}" 'BEGIN {print a / b}')"
    done
  done
  WRK_PREFIX=$saved_prefix
  threads=$saved_threads
}

for backend in $backends; do
  if [ "$backend" = postgres ]; then
    pg=$(HQ_PG_DURABLE=1 bash scripts/test-postgres.sh start 2>/dev/null) ||
      { echo "postgres: cannot start, skipped" >&2; continue; }
    pg_started=1
    start_server "$port" --pg "$pg" --pool 32
  else
    start_server "$port" --store "$work/bench.sqlite"
  fi
  prepare_bodies
  if [ "${COMPARE:-1}" = 1 ]; then
    compare "$backend /initialize (known devices)" "$work/init.lua" "$connections"
    compare "$backend /updatePlayerProgress" "$work/progress.lua" "$connections"
    [ "$crowd" -gt 0 ] && compare "$backend /updatePlayerProgress -c$crowd" "$work/progress.lua" "$crowd"
    compare "$backend /updatePlayerProgress, keyed" "$work/keyed.lua" "$connections"
  fi
  stop_server
  if [ "$backend" = postgres ] && [ "${CLUSTER:-1}" = 1 ]; then
    cluster "$pg"
  fi
  if [ "$backend" = postgres ]; then
    bash scripts/test-postgres.sh stop >/dev/null 2>&1 || true
    pg_started=""
  fi
done

# A normal client's latency beside a hostile one on another address (127.0.0.2; loopback has all
# of 127/8): HELD connections that are idle after one answer, that send a body a byte at a time,
# or that take every descriptor of a server started under a low limit of open files. The helper
# opens its connections again as the server lets them go.
#   beside LABEL MODE COUNT  (SERVE_ARGS / SERVE_PREFIX for the server)
beside() {
  local label=$1 mode=$2 count=$3
  start_server "$port" --store "$work/bench.sqlite"
  rss_before=$(awk '/VmRSS/ {print $2}' "/proc/$server_pid/status")
  python3 - "$port" "$count" "$mode" >"$work/hostile.out" 2>&1 <<'PY' &
import resource, socket, sys, time
port, n, mode = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
resource.setrlimit(resource.RLIMIT_NOFILE, (min(hard, n + 1000), hard))
def connect():
    s = socket.socket()
    s.bind(("127.0.0.2", 0))
    s.settimeout(2)
    s.connect(("127.0.0.1", port))
    if mode == "idle":
        s.sendall(b"GET /healthz HTTP/1.1\r\nHost: x\r\n\r\n")
        if not s.recv(4096):
            raise OSError("closed")
    else:
        s.sendall(b"POST /hq/initialize HTTP/1.1\r\nHost: x\r\nContent-Length: 262144\r\n\r\na")
    s.setblocking(False)
    return s
held, refused = [], 0
for _ in range(n):
    try:
        held.append(connect())
    except OSError:
        refused += 1
print("ready", len(held), refused, flush=True)
end = time.time() + 600
while time.time() < end:
    time.sleep(1 if mode == "idle" else 2)
    for k, s in enumerate(held):
        try:
            if mode == "slow":
                s.send(b"a")
            elif s.recv(1, socket.MSG_PEEK) == b"":
                raise OSError("closed")
        except BlockingIOError:
            pass
        except OSError:
            s.close()
            try:
                held[k] = connect()
            except OSError:
                held[k] = socket.socket()
PY
  local helper=$!
  for _ in $(seq 600); do grep -q ready "$work/hostile.out" 2>/dev/null && break; sleep 0.1; done
  local rss_held
  rss_held=$(awk '/VmRSS/ {print $2}' "/proc/$server_pid/status")
  local saved=$connections saved_duration=$duration
  connections=4
  # A fresh server registers each device once (a write); warm its caches before measuring.
  duration=3
  run_wrk "http://127.0.0.1:$port" "$work/init.lua" >/dev/null
  duration=$saved_duration
  read -r rps p99 < <(run_wrk "http://127.0.0.1:$port" "$work/init.lua")
  connections=$saved
  local rss_after
  rss_after=$(awk '/VmRSS/ {print $2}' "/proc/$server_pid/status")
  kill "$helper" 2>/dev/null || true
  wait "$helper" 2>/dev/null || true
  stop_server
  read -r _ held refused < <(grep ready "$work/hostile.out" || echo "ready 0 0")
  printf '%s (%s held, %s refused at once): server RSS %d MB (%d MB before, %d MB after a run beside them); normal client (wrk -c4) %.0f req/s, p99 %.2f ms\n' \
    "$label" "$held" "$refused" $((rss_held / 1024)) $((rss_before / 1024)) $((rss_after / 1024)) "$rps" "$p99"
}

if [ "${IDLE:-10000}" -gt 0 ]; then
  idle=${IDLE:-10000}
  SERVE_ARGS="--keep-alive 600 --max-connections $((idle + 1000))" beside "$idle idle connections from one address" idle "$idle"
  SERVE_ARGS="" beside "1000 slow bodies from one address" slow 1000
  SERVE_PREFIX="prlimit --nofile=300:300" SERVE_ARGS="--keep-alive 600" \
    beside "600 idle connections under 300 descriptors" idle 600
fi
rm -f "$answer"
