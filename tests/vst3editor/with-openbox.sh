#!/usr/bin/env bash
# Runs the editor harness's keyboard tests again under a real window manager (openbox, which
# focuses a window on click and reparents it into a frame), on an X server of its own.
# Usage: with-openbox.sh TEST-BINARY [gtest arguments...]
set -euo pipefail
binary=$1; shift
if ! command -v openbox >/dev/null; then
  echo "openbox is required (Debian package openbox)" >&2
  exit 1
fi
if [ "${BRACKLE_OPENBOX_INNER:-}" != 1 ]; then
  export BRACKLE_OPENBOX_INNER=1
  exec xvfb-run -a -s "-screen 0 1920x1080x24 -noreset" "$0" "$binary" "$@"
fi
openbox --sm-disable >/dev/null 2>&1 &
wm=$!
trap 'kill "$wm" 2>/dev/null || true' EXIT
# Running once it has claimed the screen (EWMH's supporting-window property on the root).
for _ in $(seq 100); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  sleep 0.1
done
xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id' || { echo "openbox did not start" >&2; exit 1; }
BRACKLE_WINDOW_MANAGER=openbox "$binary" "$@"
