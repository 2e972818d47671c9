#!/usr/bin/env bash
# The product's main job on a fresh machine: install what building needs (no test
# packages), build the plug-in and the renderer without tests or benchmarks, install the
# plug-in for the current user, and render the built-in demo through it to a WAV file.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh --build
cmake -S . -B build/demo -G Ninja -DCMAKE_BUILD_TYPE=Release -DBRACKLE_TESTS=OFF \
  -DBRACKLE_BENCH=OFF >/dev/null
cmake --build build/demo -j "$(nproc)" --target brackle-render install-vst3
# The renderer loads the bundle just installed into ~/.vst3, as a host would.
build/demo/tools/brackle-render --plugin "$HOME/.vst3/BRACKLE.vst3" --out brackle-demo.wav "$@"
