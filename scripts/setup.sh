#!/usr/bin/env bash
# Installs the Debian packages the project needs, when any is missing. The CJK
# font is for the Japanese windows: without one their texts show as empty boxes.
# Qt's translations give its own buttons and file choosers the window's language
# (Romburn's Japanese, Kalvane's Turkish).
set -euo pipefail
packages=(
  g++ cmake ninja-build pkg-config
  qt6-base-dev libgl-dev
  libzip-dev zlib1g-dev zip
  googletest libgtest-dev libbenchmark-dev
  srecord
  fonts-noto-cjk qt6-translations-l10n
  xvfb dbus-daemon at-spi2-core gir1.2-atspi-2.0 python3-gi
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
