#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (with address and undefined
# sanitizers on the fuzzed libraries) and runs each for a bounded time.
set -euo pipefail
cd "$(dirname "$0")/.."
FUZZ_DIR=${FUZZ_DIR:-build-fuzz}
SECONDS_EACH=${FUZZ_SECONDS:-20}
if [ ! -f "$FUZZ_DIR/build.ninja" ]; then
  CC=clang CXX=clang++ cmake -S . -B "$FUZZ_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DTARVOLIN_FUZZ=ON -DTARVOLIN_TESTS=OFF -DTARVOLIN_BENCH=OFF \
    -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address,undefined"
fi
cmake --build "$FUZZ_DIR" --target fuzzers --parallel "$(nproc)"
fuzzers=$(cat "$FUZZ_DIR/fuzzers.txt" | tr ';' ' ')
passed=0; failed=0
for f in $fuzzers; do
  bin=$(find "$FUZZ_DIR/fuzz" -maxdepth 1 -type f -name "$f" | head -1)
  corpus="$FUZZ_DIR/corpus/$f"; mkdir -p "$corpus"
  seeds="fuzz/corpus/$f"; [ -d "$seeds" ] || seeds=""
  echo "fuzzing $f for ${SECONDS_EACH}s"
  if "$bin" -max_total_time="$SECONDS_EACH" -timeout=5 -rss_limit_mb=2048 "$corpus" $seeds > "$FUZZ_DIR/$f.log" 2>&1; then
    passed=$((passed+1))
  else
    failed=$((failed+1)); tail -40 "$FUZZ_DIR/$f.log"
  fi
done
echo "fuzz: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
