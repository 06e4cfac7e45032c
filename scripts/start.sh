#!/usr/bin/env bash
# Installs everything and starts the application: the desktop window where there is a display,
# otherwise the same front end in browser mode on 127.0.0.1.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  ./scripts/build.sh -DFRAMEWICK_TESTS=OFF
  source scripts/headless-services.sh
  # Not exec: the keyring and bus it starts are stopped when the app ends.
  status=0
  framewick_run_desktop_app ./build/framewick-studio || status=$?
  exit "$status"
fi
npm run build
port="${PORT:-4173}"
echo "No display here: Framewick Studio runs in the browser at http://127.0.0.1:$port/"
exec npx vite preview --host 127.0.0.1 --port "$port" --strictPort
