# Sourced by the GUI host tests. find_helper_window_in WINDOW: sets helper_window and
# helper_pid to the mapped descendant of WINDOW whose owner runs $helper_exe (the bundle's
# web view helper); false while there is none.
find_helper_window_in() {
  local id pid
  for id in $(xwininfo -tree -id "$1" 2>/dev/null | sed -n 's/^ *\(0x[0-9a-f]*\) .*/\1/p'); do
    pid=$(xprop -id "$id" _NET_WM_PID 2>/dev/null | sed -n 's/.* = \([0-9]*\)$/\1/p')
    if [ -n "$pid" ] && [ "$(readlink "/proc/$pid/exe" 2>/dev/null)" = "$helper_exe" ] &&
       xwininfo -id "$id" 2>/dev/null | grep -q "Map State: IsViewable"; then
      helper_window=$id helper_pid=$pid
      return 0
    fi
  done
  return 1
}
