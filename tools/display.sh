# Sourced: start_test_display starts Xvfb on a free display number and exports DISPLAY;
# stop_test_display ends it. The server does not reset when its last client leaves, so
# test processes that follow one another keep its atoms and never meet a reset.
start_test_display() {
  local n
  for n in $(seq 91 120); do
    [ -e "/tmp/.X${n}-lock" ] || [ -e "/tmp/.X11-unix/X${n}" ] || break
  done
  Xvfb ":$n" -screen 0 1920x1080x24 -nolisten tcp -noreset >/dev/null 2>&1 &
  POLYGLADE_XVFB_PID=$!
  export DISPLAY=":$n"
  for _ in $(seq 1 50); do
    if xdpyinfo >/dev/null 2>&1; then
      make_window_manager_atoms
      return 0
    fi
    sleep 0.1
  done
  echo "Xvfb did not start on $DISPLAY" >&2
  return 1
}

# JUCE names window types and states only with atoms the server already knows, which on a
# desktop the window manager has made; on a bare server it would send a property without a
# name and die of the X error. Interning them once is enough: the server does not reset.
make_window_manager_atoms() {
  local atom
  for atom in _NET_WM_WINDOW_TYPE _NET_WM_WINDOW_TYPE_NORMAL _NET_WM_STATE _NET_WM_STATE_HIDDEN \
              _NET_WM_STATE_ABOVE _NET_WM_STATE_SKIP_TASKBAR _NET_WM_PING WM_PROTOCOLS WM_DELETE_WINDOW WM_TAKE_FOCUS WM_CHANGE_STATE WM_STATE; do
    xprop -root -f POLYGLADE_ATOM 32a -set POLYGLADE_ATOM "$atom" >/dev/null 2>&1
  done
  xprop -root -remove POLYGLADE_ATOM >/dev/null 2>&1
  return 0
}

stop_test_display() {
  [ -n "${POLYGLADE_XVFB_PID:-}" ] && kill "$POLYGLADE_XVFB_PID" 2>/dev/null
  wait "${POLYGLADE_XVFB_PID:-}" 2>/dev/null
  POLYGLADE_XVFB_PID=
}
