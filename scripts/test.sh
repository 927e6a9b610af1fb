#!/usr/bin/env bash
# Installs what is missing, builds and runs the whole test suite, then the
# tests without windows again under the address and undefined-behaviour
# sanitizers.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
scripts/build.sh
export QT_QPA_PLATFORM=offscreen
ctest --test-dir build --output-on-failure --parallel "$(nproc)" --timeout 600
# The sanitized tree is a second cold build: on two cores it does not fit in
# the time of a CI run, so it runs from four cores on or when asked for
# (TARVOLIN_SANITIZE_CI=1; =0 skips it).
if [ "${TARVOLIN_SANITIZE_CI:-$([ "$(nproc)" -ge 4 ] && echo 1 || echo 0)}" = 1 ]; then
  scripts/sanitize.sh
else
  echo "sanitized tests skipped (TARVOLIN_SANITIZE_CI=1 runs them)"
fi
if [ -x scripts/fuzz.sh ]; then
  scripts/fuzz.sh
fi
