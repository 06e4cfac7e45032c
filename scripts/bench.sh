#!/usr/bin/env bash
# Installs everything and runs every benchmark: the host's (build/bench_*) and the front end's
# (vitest bench). They print figures and never fail on a figure; a benchmark that cannot run fails.
# Pass a pattern to run only the front-end benchmark files whose path matches it.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
./scripts/build.sh -DFRAMEWICK_TESTS=ON
source scripts/headless-services.sh
framewick_need_display
framewick_need_keyring

status=0
if [ $# -eq 0 ]; then
  for b in build/bench_*; do
    [ -x "$b" ] || continue
    echo "== $b"
    "$b" || status=1
  done
fi
npm run bench -- "$@" || status=1
exit $status
