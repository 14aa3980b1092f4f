#!/usr/bin/env bash
# A longer random-mutation run of one reader under AddressSanitizer and
# UndefinedBehaviorSanitizer (the normal tests run each one briefly).
# Usage: scripts/fuzz_smoke.sh loader|settings|replies [seconds] [seed]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
case "${1:-}" in
  loader)   target=qv_image_tests        filter='LoaderFuzzTest.*'   what='the firmware loader' ;;
  settings) target=flashtool_core_tests  filter='SettingsFuzzTest.*' what='the profile file and the settings reader and writer' ;;
  replies)  target=fiscal_core_tests     filter='ReplyFuzzTest.*'    what='the fiscal reply check and the outgoing text conversion' ;;
  *) echo "usage: $0 loader|settings|replies [seconds] [seed]" >&2; exit 2 ;;
esac
build=${BUILD_DIR:-$root/build-asan}
seconds=${2:-60}
seed=${3:-$RANDOM}
cmake -S "$root" -B "$build" -G Ninja -DQV_SANITIZE=ON >/dev/null
cmake --build "$build" --target "$target" --parallel "$(nproc)"
echo "fuzzing $what for ${seconds}s, seed ${seed}"
QV_FUZZ_SECONDS=$seconds QV_FUZZ_SEED=$seed ASAN_OPTIONS=detect_leaks=1 \
  "$build/tests/$target" --gtest_filter="$filter"
