#!/usr/bin/env bash
# Replay at scale, measured rather than asserted:
#   - determinism: runs of 20 levels recorded (the bot offline under three
#     seeds, the bot online against a local HQ server, and a person's script
#     of taps, a pause and a lost focus), each replayed headless and checked
#     twice: the replay's state log against the recorded run's own, and
#     --verify (two replays against each other);
#   - a window's run on real time (offscreen, steps of the steady clock,
#     the network's clock read as it goes), checked the same way: the size a
#     minute of a run that is not faster than play;
#   - the time to replay 20 levels headless;
#   - a long recording: 30 minutes of play online (108,000 frames at 60 a
#     second), its size and its size per minute;
#   - the cost of recording a frame: bench_replay, the recorder's per-frame
#     path (goal: at most 2 µs).
#
#   bash bench/replay/replay_at_scale.sh [BUILD_DIR]
#
# BUILD_DIR is an optimised build with the benchmarks (default build/clang,
# configured with -DDH_BENCH=ON) holding app/deephaul, app/hq-server and
# bench/replay/bench_replay. The runs reach only the HQ server this script
# starts on a free loopback port, or an address where nothing listens; the
# server's game secret is made for the run and lives in its temporary folder.
# Exit status 1 when a check finds a difference.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build/clang}
game=$build/app/deephaul
server=$build/app/hq-server
bench=$build/bench/replay/bench_replay
for program in "$game" "$server"; do
  [ -x "$program" ] || { echo "replay_at_scale: no $program (build it first)" >&2; exit 2; }
done

work=$(mktemp -d /tmp/dh-replay-scale-XXXXXX)
server_pid=""
cleanup() {
  if [ -n "$server_pid" ]; then kill "$server_pid" 2>/dev/null || true; wait "$server_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

export DH_ASSETS=$PWD/assets
offline_url="http://127.0.0.1:1/hq"  # nothing listens on port 1
export DH_SETTING_HQ_BASE_URL=$offline_url
# A sanitizer build's leak checker does not like the GL driver; harmless here.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}

now() { date +%s.%N; }
seconds() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", b - a }'; }
size_of() { stat -c %s "$1"; }
status=0

start_server() {
  local port secret
  port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
  secret=$(head -c 24 /dev/urandom | od -An -tx1 | tr -d ' \n')
  printf '%s' "$secret" >"$work/secret"
  printf '%s\n' "$secret" | "$server" admin create-game --id 1 --name "Deep Haul" --store "$work/hq.sqlite" >/dev/null
  "$server" serve --address 127.0.0.1 --port "$port" --store "$work/hq.sqlite" --rate-device 0 --rate-address 0 \
    --no-access-log >"$work/hq.log" 2>&1 &
  server_pid=$!
  for _ in $(seq 500); do
    if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then break; fi
    sleep 0.01
  done
  online_url="http://127.0.0.1:$port/hq"
}

# record NAME URL headless|window LEVELS ARGS...: a recorded run with its state log
# (headless on the manual clock, or in an offscreen window on real time with
# the bot playing), then its headless replay (timed) with the replay's, then
# --verify.
record_and_check() {
  local name=$1 url=$2 mode=$3 want=$4; shift 4
  local how=(--headless)
  [ "$mode" = headless ] || how=(--autoplay --mute)
  local dir=$work/$name
  mkdir -p "$dir"
  local t0 t1 t2 online=()
  [ "$url" = "$offline_url" ] || online=("DH_SETTING_HQ_SECRET_KEY=$(cat "$work/secret")")
  t0=$(now)
  [ "$mode" = headless ] || online+=(SDL_VIDEODRIVER=offscreen)
  env "${online[@]}" DH_SETTING_HQ_BASE_URL="$url" "$game" "${how[@]}" --record "$dir/run.replay" --state-log "$dir/recorded.state" --prefs "$dir/record.sqlite" \
    "$@" >"$dir/recorded.out" 2>"$dir/recorded.err"
  t1=$(now)
  "$game" --replay "$dir/run.replay" --headless --state-log "$dir/replayed.state" --prefs "$dir/replay.sqlite" \
    >"$dir/replayed.out" 2>"$dir/replayed.err"
  t2=$(now)
  local verify
  verify=$("$game" --replay "$dir/run.replay" --verify 2>/dev/null || true)
  local levels frames played bytes same
  levels=$(grep -c '^level ' "$dir/recorded.out" || true)
  frames=$(awk '/^frame /{ f = $2 } END { print f + 0 }' "$dir/recorded.state")
  played=$(awk '/^frame /{ t = $4 } END { print t + 0 }' "$dir/recorded.state")
  bytes=$(size_of "$dir/run.replay")
  if cmp -s "$dir/recorded.state" "$dir/replayed.state" && cmp -s <(grep '^level ' "$dir/recorded.out") \
    <(grep '^level ' "$dir/replayed.out"); then
    same="same lines and state"
  else
    same="DIFFERS from the recorded run (first: $(cmp "$dir/recorded.state" "$dir/replayed.state" | head -1 || true))"
    status=1
  fi
  case $verify in *agree*) ;; *) status=1 ;; esac
  printf '%-16s %3s levels %7s frames %5s s played %7s bytes (%5s KB a minute)  record %6ss  replay %6ss\n' \
    "$name" "$levels" "$frames" "$played" "$bytes" "$(awk -v b="$bytes" -v t="$played" 'BEGIN { printf "%.2f", b / 1024 / (t / 60) }')" \
    "$(seconds "$t0" "$t1")" "$(seconds "$t1" "$t2")"
  printf '%-16s replay vs record: %s; --verify: %s\n' "" "$same" \
    "$(printf '%s' "$verify" | head -1 | sed 's/^deephaul: //')"
  if [ "$levels" -lt "$want" ]; then
    echo "  (fewer than $want levels ended)"; status=1
  fi
}

printf '%s\n' "1 tap IncomeButton" "87 pause" "147 resume" "187 hold 3" "287 blur" "317 focus" "587 release 3" \
  "687 tap ClaimButton" >"$work/script"

echo "== 20 levels, recorded and replayed headless"
for seed in 1 2 3; do record_and_check "bot-seed-$seed" "$offline_url" headless 20 --levels 20 --seed "$seed"; done
record_and_check "script-offline" "$offline_url" headless 20 --levels 20 --seed 4 --input-script "$work/script"
start_server
record_and_check "bot-online" "$online_url" headless 20 --levels 20 --seed 5
record_and_check "script-online" "$online_url" headless 20 --levels 20 --seed 6 --input-script "$work/script"
echo "== A window's run on real time (offscreen, the bot playing, online): 2 levels, replayed headless"
record_and_check "window-realtime" "$online_url" window 2 --levels 2 --seed 8

echo "== 30 minutes of play online (108000 frames at 60 a second)"
record_and_check long "$online_url" headless 50 --frames 108000 --seed 7
long_bytes=$(size_of "$work/long/run.replay")
awk -v b="$long_bytes" 'BEGIN { printf "  %d bytes (%.1f KB) in 30 minutes: %.2f KB a minute; under 1 MB: %s\n",
  b, b / 1024, b / 1024 / 30, (b < 1048576 ? "yes" : "NO") }'
[ "$long_bytes" -lt 1048576 ] || status=1

if [ -x "$bench" ]; then
  echo "== The cost of recording a frame (goal: at most 2 µs)"
  "$bench" 2>/dev/null | tee "$work/bench.txt" | grep -E '^(BM_|-|Benchmark)'
  # The bot's runs above go faster than real time, and it lifts its finger
  # between strokes: a person's recording is bigger. Its bound: a finger
  # moving on every frame and a step of real time (the benchmark's player's
  # frame), 60 frames a second, and the network's clock read on every tick
  # of real time (a reading kept at most 20 times a second, 2 bytes).
  awk '/BM_RecordPlayersFrame/ { for (i = 1; i <= NF; ++i) if ($i ~ /^bytes\/frame=/) { split($i, kv, "="); b = kv[2] } }
       END { if (b == "") exit; m = (b * 3600 + 20 * 60 * 2) / 1024;
             printf "  a person dragging a finger every frame: %.2f bytes a frame, %.1f KB a minute with the network clock, %.0f KB in 30 minutes\n", b, m, m * 30 }' \
    "$work/bench.txt"
else
  echo "== ($bench not built: configure with -DDH_BENCH=ON for the per-frame cost)"
fi
exit $status
