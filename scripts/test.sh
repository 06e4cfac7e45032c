#!/usr/bin/env bash
# Installs everything and runs every test: the host's unit tests (ctest), the front end's tests
# (vitest, with its browser tests in Debian's Chromium) and the end-to-end tests of the real
# application under Xvfb. The benchmarks have their own command, scripts/bench.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
./scripts/build.sh -DFRAMEWICK_TESTS=ON
node scripts/check-layers.mjs
source scripts/headless-services.sh
framewick_need_display
framewick_need_keyring

status=0
(cd build && ctest --output-on-failure -j"$(nproc)") || status=1
npm test || status=1
exit $status
