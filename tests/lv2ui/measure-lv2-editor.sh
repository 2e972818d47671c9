#!/usr/bin/env bash
# The LV2 editor's figures (open to page loaded, CPU of the open editor with a sine and with
# silence) on an X server of its own, next to the VST 3 editor's open figures from the same
# run, with the machine's load before and after. Usage:
#   measure-lv2-editor.sh BUILD_DIR [ROUNDS] [SECONDS]
# The X server is Xvfb on display $MEASURE_DISPLAY (default: the first free one).
set -euo pipefail
build=$(cd "${1:?build directory}" && pwd)
rounds=${2:-10} seconds=${3:-10}
cmake --build "$build" --target brackle_lv2editor_measure brackle_vst3editor_measure >/dev/null
work=$(mktemp -d)
xvfb_pid=
cleanup() { [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT
if [ -n "${MEASURE_DISPLAY:-}" ]; then
  Xvfb "$MEASURE_DISPLAY" -screen 0 1280x1024x24 -nolisten tcp -noreset >/dev/null 2>&1 &
  xvfb_pid=$! display=$MEASURE_DISPLAY
else
  exec 3>"$work/display"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset >/dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
  display=:$(head -n1 "$work/display")
fi
export DISPLAY=$display DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/brackle-no-bus
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
echo "machine: $(nproc) cores, $(uptime | sed 's/.*load/load/'); display $display"
echo "== LV2 UI"
LV2_PATH=$build/lv2-path "$build/tests/lv2ui/brackle_lv2editor_measure" "$rounds" "$seconds" "$xvfb_pid"
echo "== VST 3 view, same run"
BRACKLE_VST3_BUNDLE=$build/BRACKLE.vst3 "$build/tests/vst3editor/brackle_vst3editor_measure" "$rounds" |
  grep -E "first open|page loaded|openings"
echo "after: $(uptime | sed 's/.*load/load/')"
