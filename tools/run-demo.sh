#!/usr/bin/env bash
# The product's main job on a fresh machine: install the dependencies, build, install the
# plug-in for the current user, and render the built-in demo through it to a WAV file.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/release -j "$(nproc)" --target brackle-render install-vst3
# The renderer loads the bundle just installed into ~/.vst3, as a host would.
build/release/tools/brackle-render --plugin "$HOME/.vst3/BRACKLE.vst3" --out brackle-demo.wav "$@"
