#!/usr/bin/env bash
# Start-up of the game as a player starts it: the time from exec to the first
# swapped frame, and the peak resident memory of a run of a few seconds
# (offscreen by default; DISPLAY set and SDL_VIDEODRIVER unset draws in a
# window, e.g. under xvfb-run). A probe preloaded into the unchanged game
# takes both figures (first_frame_probe.c). Prints each run and the median.
#   bench/startup/startup.sh BUILD/app/deephaul [RUNS] [SECONDS]
set -euo pipefail
bin=${1:?usage: startup.sh DEEPHAUL [RUNS] [SECONDS]}
runs=${2:-9}
seconds=${3:-5}
here=$(cd "$(dirname "$0")" && pwd)
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cc -O2 -shared -fPIC -o "$dir/probe.so" "$here/first_frame_probe.c" -ldl
export SDL_VIDEODRIVER=${SDL_VIDEODRIVER-offscreen}
# Nothing listens there: the run never reaches an HQ server.
export DH_SETTING_HQ_BASE_URL=${DH_SETTING_HQ_BASE_URL:-http://127.0.0.1:1/hq}
for ((i = 1; i <= runs; ++i)); do
  out="$dir/run$i.txt"
  rm -f "$dir/prefs$i.sqlite"
  # The launcher stamps the clock just before it becomes the game.
  DH_PROBE_OUT="$out" python3 -c 'import os, sys, time
env = dict(os.environ, LD_PRELOAD=sys.argv.pop(1), DH_PROBE_T0=str(time.monotonic_ns()))
os.execve(sys.argv[1], sys.argv[1:], env)' "$dir/probe.so" "$bin" --autoplay --seed 1 --mute --prefs "$dir/prefs$i.sqlite" \
    >"$dir/game$i.txt" 2>&1 &
  pid=$!
  sleep "$seconds"
  # SDL turns the signal into a quit: the game ends as a closed window does.
  kill -TERM "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  echo "run $i: $(tr '\n' ' ' <"$out")"
done
median() { sort -n | awk '{a[NR] = $1} END {print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2}'; }
ff=$(cat "$dir"/run*.txt | sed -n 's/.*first_frame_ms=\([0-9.]*\).*/\1/p' | median)
cpu=$(cat "$dir"/run*.txt | sed -n 's/.*cpu_ms=\([0-9.]*\).*/\1/p' | median)
peak=$(cat "$dir"/run*.txt | sed -n 's/.*peak_rss_mib=\([0-9.]*\).*/\1/p' | median)
echo "median: first_frame_ms=$ff cpu_ms=$cpu peak_rss_mib=$peak (runs=$runs, ${seconds}s each, SDL_VIDEODRIVER=${SDL_VIDEODRIVER:-window})"
