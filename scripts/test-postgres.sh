#!/usr/bin/env bash
# A throw-away local PostgreSQL for the HQ server's storage tests.
#   start: initialise a cluster in a temporary folder, start it on a unix socket there and print
#          a libpq connection string (the only thing written to standard output)
#   stop:  stop it and remove the folder
set -euo pipefail

bin=/usr/lib/postgresql/15/bin
# One per checkout: two clones testing side by side must not stop each other's.
clone=$(cd "$(dirname "$0")/.." && pwd | cksum | cut -d" " -f1)
state="${TMPDIR:-/tmp}/hq-test-postgres-$(id -u)-$clone.state"

as_owner() {
  if [ "$(id -u)" -eq 0 ]; then
    runuser -u postgres -- "$@"
  else
    "$@"
  fi
}

start() {
  if [ -f "$state" ]; then
    stop
  fi
  local dir
  dir=$(mktemp -d "${TMPDIR:-/tmp}/hq-pg.XXXXXX")
  chmod 755 "$dir"
  [ "$(id -u)" -eq 0 ] && chown postgres: "$dir"
  echo "$dir" >"$state"
  local user
  user=$([ "$(id -u)" -eq 0 ] && echo postgres || id -un)
  as_owner "$bin/initdb" -D "$dir/data" -A trust -U "$user" --no-sync -E UTF8 >"$dir/initdb.log" 2>&1 || {
    cat "$dir/initdb.log" >&2
    return 1
  }
  # Tests trade durability for speed; HQ_PG_DURABLE=1 (the benchmarks) keeps the durable defaults.
  local speed="-c fsync=off -c synchronous_commit=off -c full_page_writes=off"
  [ "${HQ_PG_DURABLE:-}" = 1 ] && speed=""
  as_owner "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 30 \
    -o "-k $dir -c listen_addresses= -p 5432 $speed -c max_connections=200" \
    start >&2 || {
    cat "$dir/server.log" >&2
    return 1
  }
  echo "host=$dir port=5432 user=$user dbname=postgres"
}

stop() {
  [ -f "$state" ] || return 0
  local dir
  dir=$(cat "$state")
  if [ -n "$dir" ] && [ -d "$dir/data" ]; then
    as_owner "$bin/pg_ctl" -D "$dir/data" -m immediate -w stop >&2 || true
  fi
  case "$dir" in
    "${TMPDIR:-/tmp}"/hq-pg.*) rm -rf "$dir" ;;
  esac
  rm -f "$state"
}

case "${1:-}" in
  start) start ;;
  stop) stop ;;
  *)
    echo "usage: $0 start|stop" >&2
    exit 2
    ;;
esac
