#!/usr/bin/env bash
# Renders every window, sheet, menu and dialog of Romburn with sample data in
# both languages into docs/screens/ (offscreen, each window grabbed).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
bash "$root/scripts/build.sh" >/dev/null
mkdir -p "$root/docs/screens"
# Only what this script renders.
rm -f "$root"/docs/screens/romburn-en-*.png "$root"/docs/screens/romburn-ja-*.png
# The offscreen platform's notes on raising and grabbing are no news here.
QT_QPA_PLATFORM=offscreen "$build/tests/romburn_screens" "$root/docs/screens" \
  2> >(grep -v -e 'This plugin does not support' -e XDG_RUNTIME_DIR >&2)
