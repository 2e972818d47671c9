#!/usr/bin/env bash
# Editor open to page loaded through the VST 3 view: the first, second and third editor of one
# host process, and where the first one's time goes. Usage:
#   measure-editor-open.sh BUILD_DIR [ROUNDS]
# Runs on $DISPLAY when set, else on a private Xvfb; no session bus.
set -euo pipefail
build=${1:?build directory}
rounds=${2:-10}
cmake --build "$build" --target brackle_vst3editor_measure BRACKLE >/dev/null
export BRACKLE_VST3_BUNDLE="$build/BRACKLE.vst3"
export DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/brackle-no-bus
if [ -n "${DISPLAY:-}" ]; then
  exec "$build/tests/vst3editor/brackle_vst3editor_measure" "$rounds"
fi
exec xvfb-run -a -s "-screen 0 1280x1024x24" \
  "$build/tests/vst3editor/brackle_vst3editor_measure" "$rounds"
