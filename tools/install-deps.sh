#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the tools need.
set -euo pipefail
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
packages=(
  build-essential cmake ninja-build pkg-config git clang libclang-rt-14-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  juce-modules-source-data nlohmann-json3-dev libsndfile1-dev
  libx11-dev libxcb1-dev libwebkit2gtk-4.1-dev
  locales xvfb xauth xdotool imagemagick x11-utils dbus-x11 python3 openbox
  chromium
  zam-plugins juce-modules-source ardour
  libfreetype-dev libpng-dev libjpeg-dev zlib1g-dev libasound2-dev libfontconfig1-dev
  libxrandr-dev libxinerama-dev libxcursor-dev libxext-dev libcurl4-openssl-dev
)
missing=()
# The machine may bring its own Node.js; Debian's is only needed where none is found.
if ! command -v node >/dev/null || ! command -v npm >/dev/null; then packages+=(nodejs npm); fi
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ "${#missing[@]}" -gt 0 ]; then
  $SUDO apt-get update -q
  $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
# A comma-decimal locale, so the tests can prove that texts ignore the process locale.
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
  $SUDO sed -i 's/^# *de_DE.UTF-8 UTF-8/de_DE.UTF-8 UTF-8/' /etc/locale.gen
  $SUDO locale-gen de_DE.UTF-8 >/dev/null
fi
