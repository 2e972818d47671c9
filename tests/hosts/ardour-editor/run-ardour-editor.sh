#!/usr/bin/env bash
# BRACKLE's editor inside the Ardour 7 GUI, the GTK 2 host the out-of-process web view exists for.
#   bash tests/hosts/ardour-editor/run-ardour-editor.sh path/to/BRACKLE.vst3|path/to/BRACKLE.lv2
# The VST 3 edition, or the LV2 edition (its X11 UI, which Ardour embeds through suil; found
# along LV2_PATH) when the bundle is an LV2 one.
# Needs an X display in DISPLAY (Xvfb will do; openbox is started on it unless a window
# manager runs), Debian's ardour, openbox, xdotool, x11-utils and ImageMagick. ardour7-lua
# makes a session with BRACKLE on a bus and the session is marked with BRACKLE's plug-in
# window open, so the GUI reopens it while loading; the Dummy backend is preselected and
# starts without a dialog. Checks: the plug-in window appears, holds the helper's window at
# the editor's size, shows the page; a click on a knob makes the plug-in window the active
# one and shows the knob's focus, the arrows move it, Space over the page starts the
# transport, Ctrl+S over the page saves the session with its new value, and so does a drag
# on another knob; Ardour survives opening and closing it and quits cleanly, nothing started
# for the editor outlives Ardour, and GTK 3 never enters Ardour's process.
# Work folder build/ardour-editor-run (env ARDOUR_EDITOR_RUN); the screenshot of the plug-in
# window goes to build/artifacts/ardour-editor.png, ardour-editor-lv2.png for the LV2 edition
# (ardour-editor[-lv2]-failure.png: the whole screen when the window never showed the page).
# Exits non-zero when a check fails.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../../.." && pwd)
bundle=$(realpath "${1:?usage: run-ardour-editor.sh BRACKLE.vst3|BRACKLE.lv2}")
if [ -f "$bundle/manifest.ttl" ]; then
  format=lv2 unique_id=urn:ombrel:brackle binaries=$bundle
else
  format=vst3 unique_id=F2AEE70D00DE4F4E4F6D627242726B6C binaries=$bundle/Contents/x86_64-linux
fi
[ -f "$binaries/BRACKLE.so" ] || { echo "no bundle at $bundle" >&2; exit 2; }
[ -x "$binaries/brackle-webview-helper" ] || { echo "no brackle-webview-helper in $bundle" >&2; exit 2; }
[ -n "${DISPLAY:-}" ] || { echo "DISPLAY is not set (run under Xvfb)" >&2; exit 2; }
for tool in ardour ardour7-lua openbox xdotool xwininfo xprop import identify convert compare python3; do
  command -v "$tool" >/dev/null || { echo "missing $tool" >&2; exit 2; }
done

work=${ARDOUR_EDITOR_RUN:-$root/build/ardour-editor-run}
artifacts=$root/build/artifacts
suffix=${format/vst3/}
shot=$artifacts/ardour-editor${suffix:+-$suffix}.png
failure_shot=$artifacts/ardour-editor${suffix:+-$suffix}-failure.png
rm -rf "$work"
mkdir -p "$work/config/ardour7/scripts" "$work/cache" "$work/home" "$work/$format" "$artifacts"
rm -f "$shot" "$failure_shot"
log=$work/ardour.log
run_name="BRACKLE's editor ($format) in the Ardour GUI"
source "$here/ardour-gui.sh"
source "$here/../helper-window.sh"

if [ $format = lv2 ]; then
  # The bundle alone: hosts load every bundle along LV2_PATH.
  cp -r "$bundle" "$work/lv2/BRACKLE.lv2"
  helper_exe=$work/lv2/BRACKLE.lv2/brackle-webview-helper
  host_env+=(LV2_PATH="$work/lv2")
else
  cp -r "$bundle" "$work/vst3/BRACKLE.vst3"
  helper_exe=$work/vst3/BRACKLE.vst3/Contents/x86_64-linux/brackle-webview-helper
  host_env+=(VST3_PATH="$work/vst3")
  # Ardour keeps its scan cache only while it is newer than the module, comparing whole
  # seconds: a module copied in the same second as the scan would count as changed.
  find "$work/vst3" -exec touch -h -d "@$(( $(date +%s) - 10 ))" {} +
fi

echo "--- session with BRACKLE ($format) on a bus"
if [ $format = vst3 ]; then
  "${host_env[@]}" LD_LIBRARY_PATH=/usr/lib/ardour7 /usr/lib/ardour7/ardour-vst3-scanner \
    "$work/vst3/BRACKLE.vst3" >"$work/scan.log" 2>&1
  if grep -q "Found Plugin: BRACKLE" "$work/scan.log"; then
    pass "ardour-vst3-scanner finds BRACKLE"
  else
    give_up "ardour-vst3-scanner finds BRACKLE"
  fi
fi
cp "$here/editor-signal.lua" "$work/config/ardour7/scripts/"
if (cd "$work" && "${host_env[@]}" BRACKLE_PLUGIN_FORMAT=$format timeout 60 ardour7-lua "$here/make-session.lua" \
      "$work/session" brackle >"$work/make-session.log" 2>&1); then
  pass "ardour7-lua saves a session: sine, then BRACKLE (Resolution 100 %, Downsample 0 %) on a bus"
else
  tail -20 "$work/make-session.log"
  give_up "ardour7-lua saves a session with BRACKLE on a bus"
fi
if window_state=$(python3 "$here/show-editor-at-load.py" "$work/session/brackle.ardour" \
                    "BRACKLE Bus" "$unique_id"); then
  pass "session marked with BRACKLE's plug-in window open ($window_state)"
else
  give_up "session marked with BRACKLE's plug-in window open"
fi
ardour_gui_config
start_window_manager

echo "--- Ardour GUI"
start_ardour "$work/session/brackle.ardour"
await_window 45 "^BRACKLE Bus: BRACKLE" "Ardour opens BRACKLE's plug-in window while loading the session"
plugin_window=$found_window
# The main window may get its title a moment after the plug-in window shows.
find_main_window() {
  main_window=$(xdotool search --all --pid "$ardour_pid" --name "^brackle - Ardour" 2>/dev/null | head -1)
  [ -n "$main_window" ]
}
poll 10 find_main_window

# The helper's window: a descendant of the plug-in window whose owner is the bundle's
# brackle-webview-helper, started by BRACKLE inside Ardour.
helper_window= helper_pid=
find_helper_window() {
  ardour_alive || return 0
  find_helper_window_in "$plugin_window"
}
poll 20 find_helper_window
ardour_alive || give_up "Ardour survives opening the editor"
[ -n "$helper_window" ] || give_up "the plug-in window holds a mapped window of brackle-webview-helper"
helper_parent=$(sed -n 's/^PPid:[[:space:]]*//p' "/proc/$helper_pid/status" 2>/dev/null)
if [ "$helper_parent" = "$ardour_pid" ]; then
  pass "the plug-in window holds window $helper_window of brackle-webview-helper (pid $helper_pid, child of Ardour)"
else
  fail "brackle-webview-helper (pid $helper_pid) is a child of Ardour (pid $ardour_pid), not of $helper_parent"
fi
geometry() { xwininfo -id "$1" 2>/dev/null | sed -n 's/^ *-geometry \([0-9]*x[0-9]*\).*/\1/p'; }
helper_size_is_editor_size() { [ "$(geometry "$helper_window")" = 1024x627 ]; }
if poll 5 helper_size_is_editor_size; then
  pass "the helper's window has the editor size 1024x627"
else
  fail "the helper's window has the editor size 1024x627 (it is $(geometry "$helper_window"))"
fi

page_shows() {
  ardour_alive || return 0
  import -window "$helper_window" "$work/helper.png" 2>/dev/null &&
    python3 "$here/check-screenshot.py" "$work/helper.png" --live >"$work/helper-shot.txt"
}
poll 25 page_shows
ardour_alive || give_up "Ardour survives while the editor loads its page"
if python3 "$here/check-screenshot.py" "$work/helper.png" --live >"$work/helper-shot.txt" 2>&1; then
  pass "the helper's window shows the page with the session's values and a moving trace: $(cat "$work/helper-shot.txt")"
else
  give_up "the helper's window shows the page with the session's values and a moving trace: $(cat "$work/helper-shot.txt")"
fi
if import -window "$plugin_window" "$shot" && python3 "$here/check-screenshot.py" "$shot" >"$work/shot.txt"; then
  pass "screenshot of the plug-in window kept as $shot: $(cat "$work/shot.txt")"
else
  fail "screenshot of the plug-in window shows the page: $(cat "$work/shot.txt" 2>/dev/null)"
fi

# The page keeps polling the oscilloscope; Ardour and the helper must stay up meanwhile.
helper_alive() { kill -0 "$helper_pid" 2>/dev/null; }
end=$((SECONDS + 2))
while [ $SECONDS -lt $end ] && ardour_alive && helper_alive; do sleep 0.25; done
if ardour_alive && helper_alive; then
  pass "Ardour and the helper keep running with the editor open"
else
  give_up "Ardour and the helper keep running with the editor open"
fi
if grep -qE 'libgtk-3|libwebkit2gtk' "/proc/$ardour_pid/maps"; then
  fail "Ardour's process has not loaded GTK 3 or WebKitGTK ($(grep -oE 'lib(gtk-3|webkit2gtk)[^ ]*' "/proc/$ardour_pid/maps" | sort -u | tr '\n' ' '))"
else
  pass "Ardour's process has not loaded GTK 3 or WebKitGTK"
fi

echo "--- keyboard, with the pointer over the page"
# Mix is the fourth knob (index 3); the centre of its dial in the page. It starts at 50 %.
mix_x=707 mix_y=468
accent() { python3 "$here/knob-accent.py" "$1" 3; }
import -window "$helper_window" "$work/keys-unfocused.png"
unfocused_accent=$(accent "$work/keys-unfocused.png")
xdotool mousemove --window "$helper_window" "$mix_x" "$mix_y" click 1
plugin_window_active() { [ "$(xdotool getactivewindow 2>/dev/null)" = "$plugin_window" ]; }
if poll 10 plugin_window_active; then
  pass "the click on the page makes the plug-in window the active one"
else
  fail "the click on the page makes the plug-in window the active one (active: $(xdotool getactivewindow 2>/dev/null))"
fi
ring_shows() {
  import -window "$helper_window" "$work/keys-focused.png" 2>/dev/null &&
    [ "$(accent "$work/keys-focused.png")" -gt $((unfocused_accent + 300)) ]
}
if poll 10 ring_shows; then
  pass "the clicked knob shows its focus ring (accent pixels in its column $unfocused_accent -> $(accent "$work/keys-focused.png"))"
else
  fail "the clicked knob shows its focus ring (accent pixels in its column $unfocused_accent -> $(accent "$work/keys-focused.png"))"
fi
focused_accent=$(accent "$work/keys-focused.png")
xdotool key Right Right Right Right Right
knob_moved() {
  import -window "$helper_window" "$work/keys-moved.png" 2>/dev/null &&
    [ "$(accent "$work/keys-moved.png")" -gt "$focused_accent" ]
}
if poll 10 knob_moved; then
  pass "five presses of the right arrow move the focused knob"
else
  fail "five presses of the right arrow move the focused knob"
fi

# Space and Ctrl+S with the pointer over the page and the knob focused: Space starts the
# transport, Ctrl+S saves the session (the knob's value).
session_file=$work/session/brackle.ardour
saved_at() { date -r "$session_file" +%s%N 2>/dev/null; }
saved_value() { # control name: its plain value in the saved session
  python3 - "$session_file" "$unique_id" "$1" <<'PY'
import sys, xml.etree.ElementTree as ET
for p in ET.parse(sys.argv[1]).getroot().iter("Processor"):
    if p.get("unique-id") == sys.argv[2]:
        for c in p.iter("Controllable"):
            if c.get("name") == sys.argv[3]:
                print(c.get("value"))
PY
}
# The transport rolls when the main window's primary clock (right of the transport buttons,
# beside the plug-in window) changes within a second. (The playhead Ardour writes into
# instant.xml on Ctrl+S stays where the session was opened, rolling or not.) A clock that
# changes while the transport is stopped, or a wrong place, fails the check before Space.
clock_changes() { # name: two pictures of the clock a second apart differ
  import -window "$main_window" -crop 90x30+744+26 +repage "$work/clock-$1-0.png" 2>/dev/null &&
    sleep 1 && import -window "$main_window" -crop 90x30+744+26 +repage "$work/clock-$1-1.png" 2>/dev/null &&
    [ "$(compare -metric AE "$work/clock-$1-0.png" "$work/clock-$1-1.png" null: 2>&1)" -gt 20 ]
}
save_with_ctrl_s() { # polls until Ardour wrote the session anew
  local before; before=$(saved_at)
  xdotool key ctrl+s
  session_saved() { ardour_alive || return 0; [ "$(saved_at)" != "$before" ]; }
  poll 20 session_saved && ardour_alive && sleep 0.5 # the editor state follows the session
}
within() { # value low high
  python3 -c "import sys; sys.exit(0 if float(sys.argv[2]) <= float(sys.argv[1] or 'nan') <= float(sys.argv[3]) else 1)" "$@"
}
mix_is_55() { within "${mix:-}" 54.99 55.01; }
if [ -z "$main_window" ]; then
  fail "Space over the page starts Ardour's transport (no main window found)"
elif clock_changes stopped; then
  fail "Space over the page starts Ardour's transport (the clock moves before Space: $work/clock-stopped-*.png)"
else
  xdotool key space
  if poll 10 clock_changes rolling; then
    pass "Space over the page starts Ardour's transport (its clock runs)"
  else
    fail "Space over the page starts Ardour's transport (the clock stands: $work/clock-rolling-*.png)"
  fi
fi
# The five steps reach Ardour's control through the plug-in a moment after the page drew
# them: saved again until it shows.
mix= saves=0
for _ in $(seq 10); do
  save_with_ctrl_s || break
  saves=$((saves + 1))
  mix=$(saved_value Mix)
  mix_is_55 && break
done
if [ $saves -gt 0 ]; then
  pass "Ctrl+S over the page saves the session ($saves times)"
else
  fail "Ctrl+S over the page saves the session"
fi
if mix_is_55; then
  pass "the saved session holds the moved knob's value (Mix 50 -> $mix %)"
else
  fail "the saved session holds the moved knob's value (Mix is ${mix:-missing}, not 55)"
fi
echo "--- a drag on the page"
# Gate Rate is the third knob, at 0 in the session; 100 pixels upwards are half its range. The
# page takes the pointer's travel, so the motion events may come in any number.
gate_x=510 gate_y=468
xdotool mousemove --window "$helper_window" "$gate_x" "$gate_y" mousedown 1
for step in $(seq 10); do
  xdotool mousemove --window "$helper_window" "$gate_x" $((gate_y - 10 * step))
  sleep 0.05
done
xdotool mouseup 1
gate_is_half() { within "${gate:-}" 45 55; }
gate= saves=0
for _ in $(seq 10); do
  save_with_ctrl_s || break
  saves=$((saves + 1))
  gate=$(saved_value "Gate Rate")
  gate_is_half && break
done
if gate_is_half; then
  pass "a drag on the page reaches Ardour: the saved session holds Gate Rate 0 -> $gate % ($saves saves)"
else
  fail "a drag on the page reaches Ardour: the saved session holds Gate Rate ${gate:-missing}, not about 50 % ($saves saves)"
fi
if import -window "$helper_window" "$work/dragged.png" 2>/dev/null &&
   python3 "$here/check-screenshot.py" "$work/dragged.png" >"$work/dragged.txt"; then
  pass "the page still shows after the drag: $(cat "$work/dragged.txt")"
else
  fail "the page still shows after the drag: $(cat "$work/dragged.txt" 2>/dev/null)"
fi

echo "--- closing"
python3 "$here/close-window.py" "$plugin_window" || fail "close request sent to the plug-in window"
window_closed() { ! xwininfo -id "$plugin_window" 2>/dev/null | grep -q "Map State: IsViewable"; }
if poll 10 window_closed; then
  pass "the plug-in window closes"
else
  fail "the plug-in window closes"
fi
end=$((SECONDS + 1))
while [ $SECONDS -lt $end ] && ardour_alive; do sleep 0.25; done
if ardour_alive; then
  pass "Ardour runs on after the editor closed"
else
  give_up "Ardour runs on after the editor closed"
fi

quit_ardour "$main_window"
if grep -q "GTK+ 2.x symbols detected" "$log"; then
  fail "Ardour reports no GTK 2/GTK 3 conflict"; grep -n "GTK+ 2.x symbols" "$log"
else
  pass "Ardour reports no GTK 2/GTK 3 conflict"
fi
finish
