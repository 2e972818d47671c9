#!/bin/sh
# Measures the Linux editor under a private X server: open time, CPU and memory of the web
# view helper with the page polling the scope. Usage: measure-webview.sh BUILD_DIR [SECONDS] [steady]
# (steady: replies with a constant peak instead of music's)
set -eu
build=${1:?build directory}
exec xvfb-run -a -s "-screen 0 1280x1024x24" \
  env DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/brackle-no-bus \
  "$build/tests/editor/linux/linux_webview_measure" "${2:-10}" ${3:+"$3"}
