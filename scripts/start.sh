#!/usr/bin/env bash
# Installs everything and starts the application: the desktop window where there is a display,
# otherwise the same front end in browser mode on 127.0.0.1.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh

# The build's own lines go to a log; the terminal shows the app's words, or the log if the build fails.
quiet_build() {
  mkdir -p build
  echo "Building Framewick Studio (its log: build/start-build.log)…"
  if ! "$@" > build/start-build.log 2>&1; then
    cat build/start-build.log >&2
    echo "The build failed; its log is above and in build/start-build.log." >&2
    exit 1
  fi
}

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  quiet_build ./scripts/build.sh -DFRAMEWICK_TESTS=OFF
  source scripts/headless-services.sh
  # Not exec: the keyring and bus it starts are stopped when the app ends.
  status=0
  framewick_run_desktop_app ./build/framewick-studio || status=$?
  exit "$status"
fi
quiet_build npm run build
port="${PORT:-4173}"
echo "No display here: Framewick Studio runs in the browser at http://127.0.0.1:$port/"
exec npx vite preview --host 127.0.0.1 --port "$port" --strictPort
