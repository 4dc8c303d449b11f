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
# A home and Wine prefix of its own (the program's folder is the documents folder, which
# Wine links to the home folder), shared with the end-to-end tests.
export HOME="$root/build/win32/notepad-home"
mkdir -p "$HOME"
"$root/tests/notepad/run-with-service.sh" "$root/build/linux/src/polyglade-service" \
  "$root/tools/wine-run.sh" --prefix "$root/build/win32/wineprefix-notepad" --dll-dir "$prefix/bin" \
  "$root/build/win32/bench/bench_notepad.exe"
