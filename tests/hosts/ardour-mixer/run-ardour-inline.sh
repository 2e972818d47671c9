#!/usr/bin/env bash
# BRACKLE's inline scope in the mixer strip of the Ardour 7 GUI (Ardour's inline-display
# extension of LV2).
#   bash tests/hosts/ardour-mixer/run-ardour-inline.sh path/to/BRACKLE.lv2
# Needs an X display in DISPLAY (Xvfb will do; openbox is started on it unless a window
# manager runs), Debian's ardour, openbox, xdotool, x11-utils and ImageMagick. ardour7-lua
# makes a session with a bus that plays a sine into BRACKLE's LV2 edition (found
# along LV2_PATH); the GUI opens it with inline displays shown by default
# (show-inline-display-by-default in the private ui_config) and Alt+M shows the mixer.
# Checks: the strip shows BRACKLE's inline display (found by the renderer's colours, wherever
# the strip is), not blank: a waveform on the scope's glass; the picture moves while the
# audio plays; Shift+double-click on BRACKLE's name hides it and shows it again; Ardour saves and quits cleanly, nothing left behind.
# Measures Ardour's CPU with the display shown, hidden and shown again, ARDOUR_INLINE_CPU_SECONDS (default
# 5) each, in the same process, and prints it with the machine's load (no pass or fail).
# Work folder build/ardour-inline-run (env ARDOUR_INLINE_RUN); screenshots of the mixer go to
# build/artifacts/ardour-inline-{1,2}.png (ardour-inline-failure.png: the whole screen when
# the mixer never showed the display). Exits non-zero when a check fails.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../../.." && pwd)
bundle=$(realpath "${1:?usage: run-ardour-inline.sh BRACKLE.lv2}")
[ -f "$bundle/manifest.ttl" ] || { echo "no LV2 bundle at $bundle" >&2; exit 2; }
[ -n "${DISPLAY:-}" ] || { echo "DISPLAY is not set (run under Xvfb)" >&2; exit 2; }
for tool in ardour ardour7-lua openbox xdotool xwininfo xprop import identify convert python3; do
  command -v "$tool" >/dev/null || { echo "missing $tool" >&2; exit 2; }
done

work=${ARDOUR_INLINE_RUN:-$root/build/ardour-inline-run}
artifacts=$root/build/artifacts
shots=("$artifacts/ardour-inline-1.png" "$artifacts/ardour-inline-2.png")
failure_shot=$artifacts/ardour-inline-failure.png
log=$work/ardour.log
run_name="BRACKLE's inline display in the Ardour mixer"
cpu_seconds=${ARDOUR_INLINE_CPU_SECONDS:-5}
rm -rf "$work"
mkdir -p "$work/config/ardour7/scripts" "$work/cache" "$work/home" "$work/lv2" "$artifacts"
rm -f "${shots[@]}" "$failure_shot"
source "$root/tests/hosts/ardour-editor/ardour-gui.sh"
# The bundle alone: hosts load every bundle along LV2_PATH.
cp -r "$bundle" "$work/lv2/BRACKLE.lv2"
host_env+=(LV2_PATH="$work/lv2")
find_inline() { python3 "$here/find-inline.py" "$@"; }

echo "--- session with BRACKLE's LV2 edition on a bus"
cp "$root/tests/hosts/ardour-editor/editor-signal.lua" "$work/config/ardour7/scripts/"
if (cd "$work" && "${host_env[@]}" BRACKLE_PLUGIN_FORMAT=lv2 timeout 60 ardour7-lua \
      "$root/tests/hosts/ardour-editor/make-session.lua" "$work/session" brackle \
      >"$work/make-session.log" 2>&1); then
  pass "ardour7-lua saves a session: sine, then BRACKLE (LV2) on a bus"
else
  tail -20 "$work/make-session.log"
  give_up "ardour7-lua saves a session with BRACKLE (LV2) on a bus"
fi
ardour_gui_config
cp "$here/ui_config" "$work/config/ardour7/ui_config"
start_window_manager

echo "--- Ardour GUI, the mixer"
start_ardour "$work/session/brackle.ardour"
await_window 60 "^brackle - Ardour" "Ardour shows its main window"
main_window=$found_window

shoot() { import -window "$main_window" "$1" 2>/dev/null; }
# Over the mixer's empty strips pane, where nothing shows a tooltip.
park_pointer() {
  local size
  size=$(xwininfo -id "$main_window" | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w, h }')
  xdotool mousemove --window "$main_window" $((${size% *} * 3 / 5)) $((${size#* } / 2)) || true
}
inline_shows() {
  ardour_alive || return 0
  shoot "$work/mixer.png" && find_inline "$work/mixer.png" >"$work/inline.txt"
}
# Alt+M shows the mixer; a press lost to a late activation under load is repeated.
shown=
for attempt in 1 2 3; do
  xdotool windowactivate --sync "$main_window" >/dev/null 2>&1
  xdotool key --clearmodifiers alt+m || true
  park_pointer
  if poll 20 inline_shows && ardour_alive; then shown=$attempt; break; fi
  ardour_alive || break
done
ardour_alive || give_up "Ardour survives showing the mixer"
if [ -n "$shown" ]; then
  cp "$work/mixer.png" "${shots[0]}"
  pass "the mixer strip shows BRACKLE's inline display (Alt+M pressed $shown times): $(cat "$work/inline.txt")"
else
  cp "$work/mixer.png" "$failure_shot" 2>/dev/null
  give_up "the mixer strip shows BRACKLE's inline display: $(cat "$work/inline.txt" 2>/dev/null)"
fi
# The plug-in asks for a redraw while the picture changes; Ardour also redraws on its own
# now and then (a re-layout, a tooltip gone), so a picture that moved once is not enough. Of the last few consecutive screenshots all but one must show a changed
# picture (one may repeat the previous picture when Ardour's GUI thread is late under load).
window=5 min_changes=4
changed=() shots_taken=0
inline_moves() {
  ardour_alive || return 0
  local later=$work/mixer-$((shots_taken + 1)).png
  shoot "$later" || return 1
  shots_taken=$((shots_taken + 1))
  if find_inline "$work/mixer-$((shots_taken - 1)).png" --moved "$later" >"$work/moved.txt"; then
    changed+=(1)
    [ ! -f "${shots[1]}" ] && cp "$later" "${shots[1]}"
  else
    changed+=(0)
  fi
  [ "$(recent_changes)" -ge $min_changes ]
}
recent_changes() {
  local n=${#changed[@]} k sum=0
  for ((k = n > window ? n - window : 0; k < n; k++)); do sum=$((sum + changed[k])); done
  echo $sum
}
cp "$work/mixer.png" "$work/mixer-0.png"
if poll 30 inline_moves && ardour_alive; then
  pass "the inline display moves while the audio plays: $(recent_changes) of the last $window screenshots changed ($shots_taken taken; the last: $(cat "$work/moved.txt")); screenshots kept as ${shots[*]}"
else
  fail "the inline display moves while the audio plays: fewer than $min_changes of $window consecutive screenshots changed, $shots_taken taken: ${changed[*]} (the last: $(cat "$work/moved.txt" 2>/dev/null))"
fi
if find_inline "$work/mixer-$shots_taken.png" >"$work/inline-later.txt"; then
  pass "the later picture is not blank either: $(cat "$work/inline-later.txt")"
else
  fail "the later picture is not blank either: $(cat "$work/inline-later.txt")"
fi

echo "--- Ardour's CPU, the inline display shown and hidden"
# utime + stime of all of a process's threads, in clock ticks.
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat" 2>/dev/null || echo 0; }
# The X server of the display draws what Ardour asks for: counted too when it can be found.
xserver_pid=
for proc in /proc/[0-9]*; do
  case "$(readlink "$proc/exe" 2>/dev/null)" in
    */Xvfb | */Xorg)
      tr '\0' '\n' <"$proc/cmdline" 2>/dev/null | grep -qxF "$DISPLAY" && xserver_pid=${proc#/proc/} ;;
  esac
done
cpu_percent() { # seconds: Ardour's share of one core over that time, and the X server's
  local before xbefore start end after xafter hz
  hz=$(getconf CLK_TCK)
  before=$(cpu_ticks "$ardour_pid") xbefore=$(cpu_ticks "${xserver_pid:-0}") start=$(date +%s%N)
  sleep "$1"
  after=$(cpu_ticks "$ardour_pid") xafter=$(cpu_ticks "${xserver_pid:-0}") end=$(date +%s%N)
  awk -v t=$((after - before)) -v x=$((xafter - xbefore)) -v hz="$hz" -v ns=$((end - start)) \
    -v server="${xserver_pid:+ (X server }" 'BEGIN {
      printf "%.1f", 100 * t / hz / (ns / 1e9)
      if (server != "") printf "%s%.1f)", server, 100 * x / hz / (ns / 1e9) }'
}
# Shift+double-click on the processor's name button (just above its inline display) toggles
# the display; a plain double-click would open the plug-in's window instead. The pointer is
# parked afterwards, so that the button's tooltip does not cover the strip.
read -r area_x area_y area_w _ < <(tr -d : <"$work/inline.txt")
toggle_inline() {
  xdotool windowactivate --sync "$main_window" >/dev/null 2>&1
  xdotool mousemove --window "$main_window" $((area_x + area_w / 2)) $((area_y - 10)) \
    keydown shift click --repeat 2 --delay 80 1 keyup shift || true
  park_pointer
}
only_main_window() { # no other window of Ardour appeared (the plug-in's own, say)
  [ "$(xdotool search --all --onlyvisible --pid "$ardour_pid" --name . 2>/dev/null | wc -l)" = "$main_windows" ]
}
inline_hidden() {
  ardour_alive || return 0
  shoot "$work/mixer-hidden.png" && only_main_window &&
    find_inline "$work/mixer-hidden.png" --absent >"$work/hidden.txt"
}
toggled() { # hidden|shown: toggles, pressing again when the picture does not follow
  local attempt
  for attempt in 1 2 3; do
    toggle_inline
    if poll 10 "inline_$1" && ardour_alive; then
      echo "$attempt"
      return 0
    fi
  done
  return 1
}
shown_cpu=() hidden_cpu=()
main_windows=$(xdotool search --all --onlyvisible --pid "$ardour_pid" --name . 2>/dev/null | wc -l)
shown_cpu+=("$(cpu_percent "$cpu_seconds")")
if presses=$(toggled hidden); then
  pass "Shift+double-click on BRACKLE's name hides the inline display (pressed $presses times)"
  hidden_cpu+=("$(cpu_percent "$cpu_seconds")")
  if presses=$(toggled shows); then
    pass "Shift+double-click again shows it again (pressed $presses times): $(cat "$work/inline.txt")"
    shown_cpu+=("$(cpu_percent "$cpu_seconds")")
  else
    fail "Shift+double-click again shows it again: $(cat "$work/inline.txt" 2>/dev/null)"
  fi
  echo "  note  Ardour's CPU in ${cpu_seconds}s periods, % of a core: inline display shown ${shown_cpu[0]}, hidden ${hidden_cpu[0]}, shown ${shown_cpu[1]:-?} (load average $(cut -d' ' -f1-3 /proc/loadavg), $(nproc) cores)"
else
  fail "Shift+double-click on BRACKLE's name hides the inline display: $(cat "$work/hidden.txt" 2>/dev/null)"
fi

echo "--- closing"
# The display's state is part of the session: saved, so quitting asks nothing.
session_file=$work/session/brackle.ardour
saved_at() { date -r "$session_file" +%s%N 2>/dev/null; }
before=$(saved_at)
session_saved() { ardour_alive || return 0; [ "$(saved_at)" != "$before" ]; }
saved=
for attempt in 1 2 3; do
  xdotool windowactivate --sync "$main_window" >/dev/null 2>&1
  xdotool key --clearmodifiers ctrl+s || true
  if poll 10 session_saved && ardour_alive; then saved=$attempt; break; fi
done
if [ -n "$saved" ]; then
  pass "Ctrl+S saves the session"
else
  fail "Ctrl+S saves the session"
fi
quit_ardour "$main_window"
finish
