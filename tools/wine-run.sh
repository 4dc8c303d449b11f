#!/usr/bin/env bash
# Runs a Windows program under Wine, unattended: the CMake emulator of the win32
# configuration (tests, try_run).
#   tools/wine-run.sh [--prefix DIR] [--dll-dir DIR]... program.exe [arguments...]
# The Wine prefix (default build/win32/wineprefix) is created on first use; two runs
# starting at once create it once. DLL folders go on Wine's search path.
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

prefix="$root/build/win32/wineprefix"
dll_dirs=()
while [ $# -gt 0 ]; do
  case "$1" in
    --prefix) prefix="$2"; shift 2 ;;
    --dll-dir) dll_dirs+=("$2"); shift 2 ;;
    --) shift; break ;;
    *) break ;;
  esac
done
[ $# -ge 1 ] || { echo "usage: $0 [--prefix DIR] [--dll-dir DIR]... program.exe [args...]" >&2; exit 2; }

export WINEDEBUG=-all
# No offer to install Mono or Gecko, and no debugger on a crash: either would wait.
export WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d"
winepath=""
for d in "${dll_dirs[@]}"; do
  winepath+="${winepath:+;}Z:${d//\//\\}"
done
export WINEPATH="$winepath"

# When the test run gives up on this one (time-out), the Wine program ends too and what
# it printed so far is shown.
child=""
out=""; err=""
stop() {
  [ -n "$child" ] && kill "$child" 2>/dev/null
  [ -n "$out" ] && cat "$out" && cat "$err" >&2 && rm -f "$out" "$err"
  exit 124
}
trap stop TERM INT HUP

# Without an X display, Wine's null graphics driver still lets programs create windows
# (JUCE's message window among them); it lives in a prefix of its own.
if [ -z "${DISPLAY:-}" ]; then
  prefix="$prefix-nodisplay"
fi
export WINEPREFIX="$prefix"

mkdir -p "$(dirname "$prefix")"
exec 9>"$prefix.lock"
flock 9
if [ ! -f "$prefix/.polyglade-ready" ]; then
  rm -rf "$prefix"
  wineboot -i >/dev/null 2>&1 9>&- </dev/null
  if [ -z "${DISPLAY:-}" ]; then
    wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null 2>&1 9>&- </dev/null
  fi
  wineserver -w 9>&-
  touch "$prefix/.polyglade-ready"
fi
flock -u 9
exec 9>&-

# A wine server that outlives this run must not hold the test's output open, or the test
# runner would wait for it: start it here, detached, lingering a minute for the next run.
wineserver -p60 </dev/null >/dev/null 2>&1

out="$(mktemp)"; err="$(mktemp)"
cleanup() { rm -f "$out" "$err"; }
run() {
  wine "$@" </dev/null >"$out" 2>"$err" &
  child=$!
  wait "$child"
  local rc=$?
  child=""
  cat "$out"
  cat "$err" >&2
  return "$rc"
}

run "$@"
rc=$?
# Seen once in many runs: Wine failing to start a program with c0000135 (DLL not found;
# the exit status keeps its low byte, 53). Retry once before calling it real.
if [ "$rc" -eq 53 ] || grep -q "c0000135" "$err"; then
  echo "wine-run: $1 did not start (c0000135), retrying once" >&2
  run "$@"
  rc=$?
  if [ "$rc" -eq 53 ]; then
    echo "wine-run: $1 did not start again: a DLL it needs is missing" >&2
  fi
fi
cleanup
exit "$rc"
