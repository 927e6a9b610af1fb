#!/usr/bin/env bash
# Builds the runtime libraries' tests without windows (label "sanitize") with
# AddressSanitizer and UndefinedBehaviorSanitizer at -O1 into build-asan/ and runs them. A
# sanitizer report stops the test program, so the run fails.
set -euo pipefail
cd "$(dirname "$0")/.."
ASAN_DIR=${ASAN_DIR:-build-asan}
if [ ! -f "$ASAN_DIR/build.ninja" ]; then
  cmake -S . -B "$ASAN_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DTARVOLIN_SANITIZE=ON -DTARVOLIN_BENCH=OFF
fi
cmake --build "$ASAN_DIR" --target sanitize_tests --parallel "$(nproc)"
QT_QPA_PLATFORM=offscreen ctest --test-dir "$ASAN_DIR" -L sanitize --output-on-failure \
  --parallel "$(nproc)" --timeout 600
