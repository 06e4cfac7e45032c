#!/usr/bin/env bash
# Builds the front end, then the host that embeds it (build/).
set -euo pipefail
cd "$(dirname "$0")/.."
npm run build
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
cmake --build build -j"$(nproc)"
