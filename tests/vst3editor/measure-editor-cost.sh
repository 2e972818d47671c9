#!/usr/bin/env bash
# What an open editor costs, through the VST 3 view on an X server of its own: frames that reach
# the X server per second, CPU per process and per frame (music, silence, transport stopped),
# PSS of one editor and what a second and a third instance's editor add, and open to page loaded
# of the first, second and third editor of one host process; for the editor's page and,
# in the same run, for a reference page that polls as the editor does and draws nothing, so
# figures of different machines compare as ratios; and the editor with its page drawing the
# trace and meter itself (as wherever the helper does not draw them over the page). With
# BEFORE=<git revision>, the page of that revision is measured too (on the same plug-in and
# helper; a page that does not describe its scope to the helper draws it itself). Usage:
#   measure-editor-cost.sh BUILD_DIR [SECONDS] [OPEN_ROUNDS]
# The X server is Xvfb on display $MEASURE_DISPLAY (default: the first free one).
set -euo pipefail
build=$(cd "${1:?build directory}" && pwd)
seconds=${2:-10}
rounds=${3:-5}
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
cmake --build "$build" --target brackle_vst3editor_cost brackle_vst3editor_measure BRACKLE >/dev/null

work=$(mktemp -d)
xvfb_pid=
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
source "$root/tests/support/private-xvfb.sh"
start_private_xvfb "$work"

# A copy of the bundle whose web folder is the given one.
bundle_with() { # name, web folder
  local copy="$work/$1/BRACKLE.vst3"
  mkdir -p "$work/$1"
  cp -a "$build/BRACKLE.vst3" "$copy"
  rm -rf "$copy/Contents/Resources/web"
  cp -a "$2" "$copy/Contents/Resources/web"
  echo "$copy"
}

# name:web folder:what the helper is told (1: the page draws the scope itself)
variants=("reference:$here/reference-page:0")
if [ -n "${BEFORE:-}" ]; then
  mkdir -p "$work/before-src"
  git -C "$root" archive "$BEFORE" resources/web | tar -x -C "$work/before-src"
  variants+=("before:$work/before-src/resources/web:0")
fi
# The editor's page as the bundle carries it (one file, see cmake/InlinePage.cmake).
shipped=$build/BRACKLE.vst3/Contents/Resources/web
variants+=("editor-page-drawn:$shipped:1" "editor:$shipped:0")

echo "machine: $(nproc) cores, $(uptime | sed 's/.*load/load/'); display $display"
for variant in "${variants[@]}"; do
  IFS=: read -r name folder page_draws <<<"$variant"
  bundle=$(bundle_with "$name" "$folder")
  echo "== $name ($(uptime | sed 's/.*load/load/'))"
  export BRACKLE_PAGE_DRAWS_SCOPE=$page_draws
  BRACKLE_VST3_BUNDLE=$bundle "$build/tests/vst3editor/brackle_vst3editor_cost" "$seconds" "$xvfb_pid"
  BRACKLE_VST3_BUNDLE=$bundle "$build/tests/vst3editor/brackle_vst3editor_measure" "$rounds" |
    grep -E "first open|^editor|page loaded"
done
unset BRACKLE_PAGE_DRAWS_SCOPE
echo "after: $(uptime | sed 's/.*load/load/')"
