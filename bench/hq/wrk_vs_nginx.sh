#!/usr/bin/env bash
# Throughput and p99 latency of hq-server on loopback, each as a ratio to nginx serving a static
# JSON answer of the same size at the same concurrency.
#
#   bash bench/hq/wrk_vs_nginx.sh [path/to/hq-server]
#
# Environment: DURATION (seconds per run, default 8), CONNECTIONS (default 64), THREADS (wrk
# threads, default 4), DEVICES (known devices cycled through, default 1000), BACKENDS
# ("sqlite postgres" by default; postgres is skipped when it cannot start).
set -euo pipefail
cd "$(dirname "$0")/../.."

server=${1:-build/release/app/hq-server}
duration=${DURATION:-8}
connections=${CONNECTIONS:-64}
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

work=$(mktemp -d /tmp/hq-bench.XXXXXX)
server_pid=""
nginx_pid=""
pg_started=""
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null || true
  [ -n "$nginx_pid" ] && kill "$nginx_pid" 2>/dev/null || true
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
  echo "$common&playerId=$1&progress=%5B%7B%22stepName%22%3A%22L001%22%2C%22stepCount%22%3A1%2C%22stepDuration%22%3A30%2C%22status%22%3A0%7D%5D"
}

# A wrk script that cycles through the bodies in the given file, one per line.
make_lua() {
  local bodies=$1 path=$2 out=$3
  {
    echo 'wrk.method = "POST"'
    echo 'wrk.headers["Content-Type"] = "application/x-www-form-urlencoded"'
    echo 'local bodies = {}'
    echo "for line in io.lines(\"$bodies\") do bodies[#bodies + 1] = line end"
    echo 'local i = 0'
    echo "request = function() i = i + 1; return wrk.format(nil, \"$path\", nil, bodies[(i % #bodies) + 1]) end"
  } >"$out"
}

# Prints "requests_per_second p99_ms".
run_wrk() {
  local url=$1 lua=$2
  local out
  out=$(wrk -t"$threads" -c"$connections" -d"${duration}s" --latency -s "$lua" "$url")
  local rps p99
  rps=$(awk '/^Requests\/sec:/ {print $2}' <<<"$out")
  p99=$(awk '$1 == "99%" {v=$2; if (v ~ /us$/) {sub(/us$/,"",v); v=v/1000} else if (v ~ /ms$/) {sub(/ms$/,"",v)} else if (v ~ /s$/) {sub(/s$/,"",v); v=v*1000}; print v}' <<<"$out")
  local errors
  errors=$(awk '/Non-2xx|Socket errors/ {print}' <<<"$out")
  [ -n "$errors" ] && echo "  wrk: $errors" >&2
  echo "$rps $p99"
}

start_server() {
  local store_args=("$@")
  "$server" admin create-game --id "$game" --name bench --secret-file "$work/secret" "${store_args[@]}" >/dev/null
  "$server" serve --port "$port" --base-path /hq --rate-address 0 --rate-device 0 --no-access-log \
    --threads $((connections + 16)) "${store_args[@]}" 2>"$work/server.log" &
  server_pid=$!
  for _ in $(seq 100); do
    curl -sf "http://127.0.0.1:$port/healthz" >/dev/null && return 0
    sleep 0.05
  done
  cat "$work/server.log" >&2
  return 1
}

stop_server() {
  kill "$server_pid" 2>/dev/null || true
  wait "$server_pid" 2>/dev/null || true
  server_pid=""
}

# Registers the devices and writes the bodies of both benchmarks.
prepare_bodies() {
  : >"$work/init.txt"
  : >"$work/progress.txt"
  for i in $(seq 1 "$devices"); do device_body "$i" >>"$work/init.txt"; done
  local n=0
  while read -r body; do
    local id
    id=$(curl -s -d "$body" "http://127.0.0.1:$port/hq/initialize" | grep -o '"playerId":[0-9]*' | cut -d: -f2)
    n=$((n + 1))
    # Progress goes to the first 200 players: enough to spread the writes over many rows.
    [ "$n" -le 200 ] && progress_body "$id" >>"$work/progress.txt"
  done <"$work/init.txt"
  make_lua "$work/init.txt" /hq/initialize "$work/init.lua"
  make_lua "$work/progress.txt" /hq/updatePlayerProgress "$work/progress.lua"
}

# nginx with the same answer size as /initialize.
answer=$(mktemp)
{
  start_server --store "$work/size.sqlite"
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
printf '%-34s %10s %8s %10s %8s %10s %10s\n' "run" "req/s" "p99 ms" "nginx r/s" "p99 ms" "rps/nginx" "p99/nginx"

report() {
  local name=$1 rps=$2 p99=$3
  printf '%-34s %10.0f %8.2f %10.0f %8.2f %10.2f %10.2f\n' "$name" "$rps" "$p99" "$nginx_rps" "$nginx_p99" \
    "$(awk -v a="$rps" -v b="$nginx_rps" 'BEGIN {print a / b}')" \
    "$(awk -v a="$p99" -v b="$nginx_p99" 'BEGIN {print a / b}')"
}

for backend in $backends; do
  if [ "$backend" = postgres ]; then
    pg=$(bash scripts/test-postgres.sh start 2>/dev/null) || { echo "postgres: cannot start, skipped" >&2; continue; }
    pg_started=1
    start_server --pg "$pg" --pool 32
  else
    start_server --store "$work/bench.sqlite"
  fi
  prepare_bodies
  read -r nginx_rps nginx_p99 < <(run_wrk "http://127.0.0.1:$nginx_port" "$work/nginx.lua")
  read -r rps p99 < <(run_wrk "http://127.0.0.1:$port" "$work/init.lua")
  report "$backend /initialize (known devices)" "$rps" "$p99"
  read -r nginx_rps nginx_p99 < <(run_wrk "http://127.0.0.1:$nginx_port" "$work/nginx.lua")
  read -r rps p99 < <(run_wrk "http://127.0.0.1:$port" "$work/progress.lua")
  report "$backend /updatePlayerProgress" "$rps" "$p99"
  stop_server
  if [ "$backend" = postgres ]; then
    bash scripts/test-postgres.sh stop >/dev/null 2>&1 || true
    pg_started=""
  fi
done
rm -f "$answer"
