#!/usr/bin/env bash
# A development start: the desktop window of a development build (build-dev/) showing the front end
# from the development server on port 1420, so front-end edits show without rebuilding the host.
# Only builds configured with -DFRAMEWICK_DEV_SERVER=ON load that server; shipped builds never do.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
# The host embeds a front-end build even when it shows the server's.
[ -f dist/index.html ] || npm run build
cmake -S . -B build-dev -DCMAKE_BUILD_TYPE=Debug -DFRAMEWICK_TESTS=OFF -DFRAMEWICK_DEV_SERVER=ON >/dev/null
cmake --build build-dev -j"$(nproc)"
source scripts/headless-services.sh
./node_modules/.bin/vite --port 1420 --strictPort &
framewick_cleanup_pids+=("$!")
for _ in $(seq 1 150); do curl -fs -o /dev/null http://localhost:1420/ && break; sleep 0.2; done
framewick_run_desktop_app ./build-dev/framewick-studio
