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
scripts/sanitize.sh
if [ -x scripts/fuzz.sh ]; then
  scripts/fuzz.sh
fi
