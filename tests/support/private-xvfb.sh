# Sourced by the measurement scripts: an X server of their own. start_private_xvfb WORK_DIR
# starts Xvfb on $MEASURE_DISPLAY, or on the first free display (written through a descriptor
# into WORK_DIR), waits until it answers, and sets display and xvfb_pid and exports DISPLAY and
# a session bus address that leads nowhere. The caller kills $xvfb_pid when it is done.
start_private_xvfb() {
  local work=$1
  if [ -n "${MEASURE_DISPLAY:-}" ]; then
    Xvfb "$MEASURE_DISPLAY" -screen 0 1280x1024x24 -nolisten tcp -noreset >/dev/null 2>&1 &
    xvfb_pid=$!
    display=$MEASURE_DISPLAY
  else
    exec 3>"$work/display"
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset >/dev/null 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
    display=:$(head -n1 "$work/display")
  fi
  export DISPLAY=$display DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/brackle-no-bus
  for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
}
