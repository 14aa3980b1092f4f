#!/usr/bin/env bash
# Random-mutation smoke run of the profile file and the settings reader and writer under
# AddressSanitizer and UndefinedBehaviorSanitizer. Usage: flashtool/tests/fuzz_smoke.sh [seconds] [seed]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${BUILD_DIR:-$root/build-asan}
seconds=${1:-60}
seed=${2:-$RANDOM}
cmake -S "$root" -B "$build" -G Ninja -DQV_SANITIZE=ON >/dev/null
cmake --build "$build" --target flashtool_core_tests --parallel "$(nproc)"
echo "fuzzing the settings reader for ${seconds}s, seed ${seed}"
QV_FUZZ_SECONDS=$seconds QV_FUZZ_SEED=$seed ASAN_OPTIONS=detect_leaks=1 \
  "$build/tests/flashtool_core_tests" --gtest_filter='SettingsFuzzTest.*'
