# Shared steps of the Ardour 7 GUI tests, sourced by their scripts. The script sets first:
#   work           the run's folder; the private config folder is $work/config
#   log            Ardour's output
#   failure_shot   where give_up keeps a picture of the screen
#   run_name       what the run checks, for the summary
# Every process started for the run carries XDG_CONFIG_HOME=$work/config (host_env), so
# our_processes finds what is left behind.
failures=()
SECONDS=0
ardour_pid=
wm_pid=

pass() { printf '  ok    %s (%ds)\n' "$*" "$SECONDS"; }
fail() { printf '  FAIL  %s (%ds)\n' "$*" "$SECONDS"; failures+=("$*"); }
# Polls a command until it succeeds or the timeout (seconds) runs out.
poll() { # timeout command...
  local end=$((SECONDS + $1)); shift
  until "$@"; do
    [ $SECONDS -ge $end ] && return 1
    sleep 0.25
  done
}

# Private folders only; no session bus, so nothing may start one and leave it behind.
host_env=(env XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache" HOME="$work/home"
          DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/brackle-no-bus
          LANG=C.UTF-8 LC_ALL=C.UTF-8)

our_processes() {
  local proc
  for proc in /proc/[0-9]*; do
    [ "${proc#/proc/}" = "$BASHPID" ] && continue
    if { tr '\0' '\n' <"$proc/environ"; } 2>/dev/null | grep -qxF "XDG_CONFIG_HOME=$work/config"; then
      echo "${proc#/proc/} $({ tr '\0' ' ' <"$proc/cmdline"; } 2>/dev/null)"
    fi
  done
}
cleanup() {
  local pid
  [ -n "${wm_pid:-}" ] && kill "$wm_pid" 2>/dev/null
  [ -n "$ardour_pid" ] && kill -9 "$ardour_pid" 2>/dev/null
  for pid in $(our_processes | cut -d' ' -f1); do kill -9 "$pid" 2>/dev/null; done
}
trap cleanup EXIT

finish() {
  printf '\n%s took %ds\n' "$run_name" "$SECONDS"
  if [ ${#failures[@]} -gt 0 ]; then
    printf '%d failed:\n' "${#failures[@]}"; printf '  %s\n' "${failures[@]}"
    [ -f "$log" ] && { echo "--- last lines of $log"; grep -v '^Ardour: \[INFO\]' "$log" | tail -25; }
    exit 1
  fi
  echo "$run_name: all checks passed"
  exit 0
}
# A check the rest depends on: stop here, with a picture of the screen.
give_up() {
  fail "$*"
  import -window root "$failure_shot" 2>/dev/null && echo "  screen: $failure_shot"
  finish
}

# Preselected Dummy backend, started without the Audio/MIDI Setup dialog; the marker file
# of an earlier run of this version keeps the first-run wizard away.
ardour_gui_config() {
  mkdir -p "$work/config/ardour7"
  cp "$(dirname "${BASH_SOURCE[0]}")/config" "$work/config/ardour7/config"
  touch "$work/config/ardour7/.a7"
}

# A window manager that focuses on click, as on a desktop: openbox, unless one runs already.
# It is not one of the processes started for the run, so it runs without their marker.
# (A window manager that has gone may leave its supporting window's id on the root.)
wm_runs() {
  local id
  id=$(xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | sed -n 's/.*window id # //p')
  [ -n "$id" ] && xwininfo -id "$id" >/dev/null 2>&1
}
start_window_manager() {
  wm_runs && return 0
  openbox --sm-disable >"$work/openbox.log" 2>&1 &
  wm_pid=$!
  poll 20 wm_runs || give_up "openbox starts on $DISPLAY"
}

start_ardour() { # session file, extra environment...
  local session=$1; shift
  (cd "$work" && exec "${host_env[@]}" "$@" ardour --no-splash --no-announcements "$session" \
     >"$log" 2>&1) &
  ardour_pid=$!
}
# A process that has exited but is not yet reaped has no executable any more.
ardour_alive() { [ -n "$(readlink "/proc/$ardour_pid/exe" 2>/dev/null)" ]; }
ardour_gone() { ! ardour_alive; }

# The first visible window of Ardour whose name matches the pattern, in found_window; true
# too when Ardour has exited, which stops a poll.
found_window=
find_window() { # pattern
  ardour_alive || return 0
  found_window=$(xdotool search --all --onlyvisible --pid "$ardour_pid" --name "$1" 2>/dev/null | head -1)
  [ -n "$found_window" ]
}
await_window() { # timeout pattern description: the window in found_window, or gives up
  found_window=
  poll "$1" find_window "$2"
  ardour_alive || give_up "Ardour runs (it exited while loading the session)"
  [ -n "$found_window" ] || give_up "$3"
  pass "$3: $(xdotool getwindowname "$found_window")"
}

# Session > Quit; an unsaved session would ask first, so SIGTERM follows if Ardour lingers.
# The window manager gives the keyboard to the main window first, as a user's click would.
# Under load the activation can land after the key, so Ctrl+Q is pressed again (typed into
# the focused window) up to twice before SIGTERM is taken as a failure.
quit_with_ctrl_q() { # main window
  local attempt
  for attempt in 1 2 3; do
    xdotool windowactivate --sync "$1" >/dev/null 2>&1
    if [ "$attempt" = 1 ]; then
      xdotool key --window "$1" ctrl+q || true
    else
      xdotool key --clearmodifiers ctrl+q || true
    fi
    if poll 10 ardour_gone; then
      [ "$attempt" = 1 ] || echo "  note  Ctrl+Q was pressed $attempt times"
      return 0
    fi
  done
  return 1
}
# Quits Ardour and checks that it went cleanly, leaving nothing behind.
quit_ardour() { # main window
  local quit_by= status=0
  if [ -n "$1" ] && quit_with_ctrl_q "$1"; then
    quit_by="Session > Quit (Ctrl+Q)"
  else
    kill -TERM "$ardour_pid" 2>/dev/null
    poll 15 ardour_gone && quit_by=SIGTERM
  fi
  if [ -n "$quit_by" ]; then
    wait "$ardour_pid" || status=$?
    ardour_pid=
    if [ "$quit_by" = SIGTERM ]; then
      fail "Ardour quits through Session > Quit (it needed SIGTERM; exit status $status)"
    elif [ $status -eq 0 ]; then
      pass "Ardour quits through $quit_by with status 0"
    else
      fail "Ardour quits through $quit_by with status 0 (it exited with $status)"
    fi
  else
    fail "Ardour quits (it ignored Ctrl+Q and SIGTERM)"
  fi
  nothing_left() { [ -z "$(our_processes)" ]; }
  if poll 10 nothing_left; then
    pass "no process started for the run outlives Ardour"
  else
    fail "no process started for the run outlives Ardour; still running:"
    our_processes | sed 's/^/        /'
  fi
}
