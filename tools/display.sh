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
    xdpyinfo >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  echo "Xvfb did not start on $DISPLAY" >&2
  return 1
}

stop_test_display() {
  [ -n "${POLYGLADE_XVFB_PID:-}" ] && kill "$POLYGLADE_XVFB_PID" 2>/dev/null
  wait "${POLYGLADE_XVFB_PID:-}" 2>/dev/null
  POLYGLADE_XVFB_PID=
}
