#!/usr/bin/env bash
# Builds the dashboard's static folder: the pages and scripts of server/dashboard/web and the
# chart library, installed from the committed package-lock.json with `npm ci` (at build time
# only; the server reads the folder and never reaches a network).
#   vendor_dashboard_web.sh WEB_SRC OUT_DIR NPM_DIR
# NPM_DIR keeps node_modules between builds (the browser test's driver comes from there too).
set -euo pipefail
src=$1 out=$2 npm_dir=$3
mkdir -p "$npm_dir" "$out/vendor"
if ! cmp -s "$src/package-lock.json" "$npm_dir/package-lock.json" || [ ! -d "$npm_dir/node_modules/chart.js" ]; then
  cp "$src/package.json" "$src/package-lock.json" "$npm_dir/"
  (cd "$npm_dir" && npm ci --ignore-scripts --no-audit --no-fund --loglevel=error)
fi
for f in index.html game.html app.js app.css; do
  cp "$src/$f" "$out/$f"
done
cp "$npm_dir/node_modules/chart.js/dist/chart.umd.js" "$out/vendor/chart.umd.js"
cp "$npm_dir/node_modules/chart.js/LICENSE.md" "$out/vendor/chart.js-LICENSE.md.txt"
