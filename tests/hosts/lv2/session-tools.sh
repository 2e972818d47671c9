# Sourced by the jalv scripts: polling and stopping the processes a session starts, and the
# JACK server of its own.

# Polls `command` every 0.2 s for up to `seconds` (generous: two loaded cores are slow).
wait_for() { # seconds, command...
  local deadline=$((SECONDS + $1)); shift
  until "$@" >/dev/null 2>&1; do
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.2
  done
}
stop() { # pid: TERM, then KILL after 10 s; always reaped
  [ -n "$1" ] || return 0
  kill "$1" 2>/dev/null
  wait_for 10 bash -c "! kill -0 $1" || kill -KILL "$1" 2>/dev/null
  wait "$1" 2>/dev/null
  return 0
}
# Fails when a process other than this shell still runs with this session's server name.
no_session_process_left() {
  local proc
  for proc in /proc/[0-9]*; do
    if { tr '\0' '\n' <"$proc/environ"; } 2>/dev/null | grep -qx "JACK_DEFAULT_SERVER=$JACK_DEFAULT_SERVER" &&
       [ "${proc#/proc/}" != "$$" ]; then
      fail "still running: ${proc#/proc/} $(tr '\0' ' ' <"$proc/cmdline")"
    fi
  done
}
