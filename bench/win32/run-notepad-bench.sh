#!/usr/bin/env bash
# Builds and runs the notepad round-trip benchmark: the local translation service from the
# Linux build, the program and the benchmark from the Windows build, under Wine on a test
# display of its own when none is set.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
"$root/tools/build.sh" linux polyglade-service
"$root/tools/build.sh" win32 bench_notepad
if [ -z "${DISPLAY:-}" ]; then
  source "$root/tools/display.sh"
  start_test_display
  trap stop_test_display EXIT
fi
prefix="$("$root/tools/build-win-deps.sh")"
"$root/tests/notepad/run-with-service.sh" "$root/build/linux/service/polyglade-service" \
  "$root/tools/wine-run.sh" --prefix "$root/build/win32/wineprefix" --dll-dir "$prefix/bin" \
  "$root/build/win32/bench/bench_notepad.exe"
