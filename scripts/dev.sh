#!/usr/bin/env bash
# A development start: the desktop window of a development build (build-dev/) showing the front end
# from the development server on port 1420, so front-end edits show without rebuilding the host.
# Only builds configured with -DFRAMEWICK_DEV_SERVER=ON load that server; shipped and test builds never do.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
# The window's bridge answers whatever serves port 1420: it must be this script's own server.
if curl -fs -o /dev/null http://localhost:1420/; then
  echo "Port 1420 is already in use; stop what serves it and start again." >&2
  exit 1
fi
# The host embeds a front-end build even when it shows the server's.
[ -f dist/index.html ] || npm run build
cmake -S . -B build-dev -DCMAKE_BUILD_TYPE=Debug -DFRAMEWICK_TESTS=OFF -DFRAMEWICK_DEV_SERVER=ON >/dev/null
cmake --build build-dev -j"$(nproc)"
source scripts/headless-services.sh
./node_modules/.bin/vite --port 1420 --strictPort &
server=$!
framewick_cleanup_pids+=("$server")
for _ in $(seq 1 150); do curl -fs -o /dev/null http://localhost:1420/ && break; sleep 0.2; done
if ! kill -0 "$server" 2>/dev/null; then
  echo "The development server did not start." >&2
  exit 1
fi
framewick_run_desktop_app ./build-dev/framewick-studio
