#!/usr/bin/env bash
# Installs the Debian packages BRACKLE needs.
#   bash tools/install-deps.sh          everything: the build, the tests, the tools
#   bash tools/install-deps.sh --build  only what building the product needs
#                                       (cmake -DBRACKLE_TESTS=OFF -DBRACKLE_BENCH=OFF)
set -euo pipefail
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive

# Building the plug-in, the web view helper and brackle-render.
build_packages=(
  build-essential cmake ninja-build pkg-config git
  juce-modules-source-data nlohmann-json3-dev libsndfile1-dev
  libxcb1-dev libwebkit2gtk-4.1-dev lv2-dev
)
# Tests, benchmarks, fuzzing, the editor page in a browser, real hosts, release checks.
test_packages=(
  clang libclang-rt-14-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  libx11-dev libxdamage-dev
  locales xvfb xauth xdotool imagemagick x11-utils dbus-x11 python3 openbox
  chromium
  zam-plugins juce-modules-source ardour
  liblilv-dev lilv-utils sordi jalv jackd2 libsuil-0-0 valgrind
  libfreetype-dev libpng-dev libjpeg-dev zlib1g-dev libasound2-dev libfontconfig1-dev
  libxrandr-dev libxinerama-dev libxcursor-dev libxext-dev libcurl4-openssl-dev
  lintian man-db
)

case "${1:-}" in
  "") packages=("${build_packages[@]}" "${test_packages[@]}"); with_tests=yes ;;
  --build) packages=("${build_packages[@]}"); with_tests=no ;;
  *) echo "usage: install-deps.sh [--build]" >&2; exit 2 ;;
esac
# The machine may bring its own Node.js; Debian's is only needed where none is found.
if [ "$with_tests" = yes ] && { ! command -v node >/dev/null || ! command -v npm >/dev/null; }; then
  packages+=(nodejs npm)
fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ "${#missing[@]}" -gt 0 ]; then
  $SUDO apt-get update -q
  $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
# A comma-decimal locale, so the tests can prove that texts ignore the process locale.
if [ "$with_tests" = yes ] && ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
  $SUDO sed -i 's/^# *de_DE.UTF-8 UTF-8/de_DE.UTF-8 UTF-8/' /etc/locale.gen
  $SUDO locale-gen de_DE.UTF-8 >/dev/null
fi
