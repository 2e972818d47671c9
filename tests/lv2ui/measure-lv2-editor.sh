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
source "$(dirname "$0")/../support/private-xvfb.sh"
start_private_xvfb "$work"
echo "machine: $(nproc) cores, $(uptime | sed 's/.*load/load/'); display $display"
echo "== LV2 UI"
LV2_PATH=$build/lv2-path "$build/tests/lv2ui/brackle_lv2editor_measure" "$rounds" "$seconds" "$xvfb_pid"
echo "== VST 3 view, same run"
BRACKLE_VST3_BUNDLE=$build/BRACKLE.vst3 "$build/tests/vst3editor/brackle_vst3editor_measure" "$rounds" |
  grep -E "first open|page loaded|openings"
echo "after: $(uptime | sed 's/.*load/load/')"
