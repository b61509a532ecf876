#!/usr/bin/env bash
# Resident memory of the game drawing offscreen with nobody reading the
# frames back (no --screenshot): one sample a second, then the first, the
# last and the peak. Flat is the goal; frames the driver queues without
# limit show as growth.
#   bench/render/offscreen_rss.sh BUILD/app/deephaul [SECONDS]
set -euo pipefail
bin=${1:?usage: offscreen_rss.sh DEEPHAUL [SECONDS]}
seconds=${2:-15}
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
SDL_VIDEODRIVER=offscreen "$bin" --autoplay --seed 1 --mute --prefs "$dir/prefs.sqlite" >"$dir/out.txt" 2>&1 &
pid=$!
samples=()
for ((i = 1; i <= seconds; ++i)); do
  sleep 1
  kill -0 "$pid" 2>/dev/null || break
  rss=$(awk '/^VmRSS:/ {print int($2 / 1024)}' "/proc/$pid/status")
  samples+=("$rss")
  echo "t=${i}s rss=${rss} MiB"
done
kill "$pid" 2>/dev/null || true
wait "$pid" 2>/dev/null || true
levels=$(grep -c '^level ' "$dir/out.txt" || true)
peak=$(printf '%s\n' "${samples[@]}" | sort -n | tail -1)
echo "first=${samples[0]} MiB last=${samples[-1]} MiB peak=${peak} MiB levels_ended=${levels}"
