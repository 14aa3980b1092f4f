#!/usr/bin/env bash
# Random-mutation smoke run of the fiscal reply check and the outgoing text conversion under
# AddressSanitizer and UndefinedBehaviorSanitizer. Usage: fiscal/tests/fuzz_smoke.sh [seconds] [seed]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${BUILD_DIR:-$root/build-asan}
seconds=${1:-60}
seed=${2:-$RANDOM}
cmake -S "$root" -B "$build" -G Ninja -DQV_SANITIZE=ON >/dev/null
cmake --build "$build" --target fiscal_core_tests --parallel "$(nproc)"
echo "fuzzing the fiscal reply check for ${seconds}s, seed ${seed}"
QV_FUZZ_SECONDS=$seconds QV_FUZZ_SEED=$seed ASAN_OPTIONS=detect_leaks=1 \
  "$build/tests/fiscal_core_tests" --gtest_filter='ReplyFuzzTest.*'
