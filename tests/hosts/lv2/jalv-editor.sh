#!/usr/bin/env bash
# jalv's GTK 3 front end (jalv.gtk3, which embeds X11 UIs through suil) opens BRACKLE's LV2
# editor against a JACK server of its own (dummy driver): the page shows in jalv's window, a
# drag on the Mix knob changes the value jalv holds (read back from the state jalv saves
# through its File > Save dialog), a screenshot is kept, and nothing is left running.
#   jalv-editor.sh LV2_PATH WORKDIR SCREENSHOT       (needs DISPLAY)
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
page_check=$here/../ardour-editor/check-screenshot.py
lv2_path=$(realpath "$1") work=$2 shot=$3
rm -rf "$work" && mkdir -p "$work" && work=$(realpath "$work")
[ -n "${DISPLAY:-}" ] || { echo "FAIL: DISPLAY is not set"; exit 1; }
export JACK_DEFAULT_SERVER="brackle-lv2ui-$$-$RANDOM"
export DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/brackle-no-bus
helper_exe=$(realpath "$lv2_path/BRACKLE.lv2/brackle-webview-helper")
jackd_pid="" jalv_pid=""

source "$here/session-tools.sh"
source "$here/../helper-window.sh"
cleanup() { stop "$jalv_pid"; stop "$jackd_pid"; }
trap cleanup EXIT
fail() { echo "FAIL: $*"; for f in "$work"/*.log "$work"/*.txt; do [ -f "$f" ] && { echo "--- $f"; tail -20 "$f"; }; done; exit 1; }
jackd --no-realtime -d dummy -r 48000 -p 512 >"$work/jackd.log" 2>&1 &
jackd_pid=$!
wait_for 60 jack_lsp || fail "the JACK server did not come up"

# The save dialog opens in the working folder.
cd "$work"
LV2_PATH=$lv2_path jalv.gtk3 --jack-name brackle-jalv-ui urn:ombrel:brackle >"$work/jalv.log" 2>&1 &
jalv_pid=$!
top_window="" helper_window="" helper_pid=""
find_windows() {
  kill -0 "$jalv_pid" || return 0
  top_window=$(xdotool search --all --pid "$jalv_pid" --name '^BRACKLE$' 2>/dev/null | head -1)
  [ -n "$top_window" ] || return 1
  find_helper_window_in "$top_window"
}
wait_for 60 find_windows
kill -0 "$jalv_pid" 2>/dev/null || fail "jalv.gtk3 exited while opening the editor"
[ -n "$helper_window" ] || fail "jalv's window holds no mapped window of the bundle's web view helper"
page_shows() {
  import -window "$helper_window" "$work/page.png" 2>/dev/null &&
    python3 "$page_check" "$work/page.png" >"$work/page.txt"
}
wait_for 60 page_shows || fail "the editor page does not show in jalv's window: $(cat "$work/page.txt" 2>/dev/null)"
# jalv.gtk3 is a GTK 3 program itself; WebKit stays in the helper.
grep -q 'libwebkit2gtk' "/proc/$jalv_pid/maps" && fail "WebKitGTK was loaded into jalv's process"

# Mix is the fourth knob (index 3), at 50 %; 60 px upwards are 30 % of its range.
mix_x=707 mix_y=468
xdotool mousemove --window "$helper_window" "$mix_x" "$mix_y" sleep 0.2 mousedown 1 sleep 0.2
for _ in 1 2 3 4 5 6; do xdotool mousemove_relative -- 0 -10 sleep 0.05; done
xdotool sleep 0.2 mouseup 1 sleep 1
import -window "$top_window" "$shot" || fail "no screenshot of jalv's window"
python3 "$page_check" "$shot" >"$work/shot.txt" || fail "the screenshot does not show the page"

# jalv's own record of its controls: File > Save writes them into a state folder.
xdotool mousemove --window "$top_window" 19 11 click 1 sleep 0.8
xdotool mousemove --window "$top_window" 46 37 click 1
dialog=""
find_dialog() {
  dialog=$(xdotool search --all --onlyvisible --pid "$jalv_pid" --name '^Save State$' 2>/dev/null | head -1)
  [ -n "$dialog" ]
}
wait_for 20 find_dialog || fail "jalv's save dialog did not open"
# Without a window manager nothing gives the new dialog the keyboard: focus it, then its
# name field (along its top). A loaded machine may still be building the dialog when the
# keys come: then the name is typed again.
for attempt in 1 2 3; do
  sleep $attempt
  xdotool windowfocus "$dialog" sleep 0.3 mousemove --window "$dialog" 400 25 click 1 sleep 0.3
  xdotool key ctrl+a type --delay 30 "saved-state"
  xdotool sleep 0.3 key Return
  wait_for 10 test -f "$work/saved-state/state.ttl" && break
done
if [ ! -f "$work/saved-state/state.ttl" ]; then
  import -window root "$work/save-dialog.png" 2>/dev/null
  fail "jalv saved no state (the dialog as it was: $work/save-dialog.png)"
fi
mix=$(python3 - "$work/saved-state/state.ttl" <<'PY'
import re, sys
text = open(sys.argv[1]).read()
m = re.search(r'lv2:symbol\s+"mix"\s*;\s*pset:value\s+([-0-9.eE]+)', text)
print(m.group(1) if m else "none")
PY
)
python3 -c "import sys; v = float(sys.argv[1]); sys.exit(0 if abs(v - 80.0) <= 1.5 else 1)" "$mix" 2>/dev/null ||
  fail "the drag did not set Mix to about 80 % in jalv (its saved state says $mix)"

# The helpers jalv's UI started (the one found above, and any other child of jalv running the
# bundle's helper) end with it.
helpers=$helper_pid
for proc in /proc/[0-9]*; do
  [ "$(readlink "$proc/exe" 2>/dev/null)" = "$helper_exe" ] &&
    [ "$(sed -n 's/^PPid:[[:space:]]*//p' "$proc/status" 2>/dev/null)" = "$jalv_pid" ] &&
    helpers="$helpers ${proc#/proc/}"
done
stop "$jalv_pid"; jalv_pid=""
for pid in $helpers; do
  wait_for 10 bash -c "! kill -0 $pid" || fail "a web view helper (pid $pid) outlived jalv"
done
stop "$jackd_pid"; jackd_pid=""
no_session_process_left
echo "jalv.gtk3: BRACKLE's editor shown ($(cat "$work/shot.txt")), a drag set Mix to $mix in jalv, nothing left running"
