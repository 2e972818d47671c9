#!/usr/bin/env bash
# The product's main job on a fresh machine: install the dependencies, build, install the
# plug-in for the current user, and render the built-in demo through it to a WAV file.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/release -j "$(nproc)"
if [ -x build/release/tools/brackle-render ]; then
  cmake --build build/release --target install-user
  build/release/tools/brackle-render --out brackle-demo.wav "$@"
else
  build/release/tools/brackle-demo brackle-demo.wav
fi
