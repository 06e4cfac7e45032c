#!/usr/bin/env bash
# Builds the front end, then the host that embeds it (build/).
set -euo pipefail
cd "$(dirname "$0")/.."
npm run build
# Never a development build, even when build/ was once configured as one.
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFRAMEWICK_DEV_SERVER=OFF "$@" >/dev/null
cmake --build build -j"$(nproc)"
