#!/usr/bin/env bash
# Installs what is missing, builds both configurations and runs all their tests:
# Linux natively, Windows under Wine. Tests that show windows get an Xvfb display that
# this script starts and stops. CTest's summary comes last.
# The Linux unit tests run a second time under AddressSanitizer, LeakSanitizer and
# UndefinedBehaviorSanitizer (build/linux-asan), and the tests of the threads under
# ThreadSanitizer (build/linux-tsan). Every reader of outside input is fuzzed for a short
# while after the unit tests (tools/fuzz.sh).
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

"$root/tools/setup.sh" || exit 1

configs=(linux)
[ -f "$root/cmake/toolchain-mingw-i686.cmake" ] && configs+=(win32)
configs+=(linux-asan linux-tsan)

for c in "${configs[@]}"; do
  "$root/tools/build.sh" "$c" || { echo "build of $c failed"; exit 1; }
done

source "$root/tools/display.sh"
start_test_display || exit 1
trap stop_test_display EXIT

total_failed=0
total_passed=0
for c in "${configs[@]}"; do
  echo "=== tests: $c"
  log="$root/build/$c/ctest.log"
  ctest --test-dir "$root/build/$c" --output-on-failure -j2 2>&1 | tee "$log"
  line="$(grep -E '^[0-9]+% tests passed' "$log" | tail -1)"
  failed="$(sed -nE 's/.* ([0-9]+) tests failed out of ([0-9]+).*/\1/p' <<<"$line")"
  count="$(sed -nE 's/.* ([0-9]+) tests failed out of ([0-9]+).*/\2/p' <<<"$line")"
  [ -n "$count" ] || { echo "no test summary for $c"; failed=1; count=1; }
  total_failed=$((total_failed + failed))
  total_passed=$((total_passed + count - failed))
done

# The readers of outside input fuzzed from their seed corpora for a bounded time, each target one
# test; a failure's report and reproducer are in this log.
echo "=== fuzz"
for source in "$root"/fuzz/*Fuzz.cpp; do
  target="$(basename "$source" Fuzz.cpp)"
  if "$root/tools/fuzz.sh" "$target" 15; then
    total_passed=$((total_passed + 1))
  else
    total_failed=$((total_failed + 1))
  fi
done

# The Debian package: built, checked with lintian, installed, used and removed.
echo "=== package"
if "$root/tools/test-package.sh"; then
  total_passed=$((total_passed + 1))
else
  total_failed=$((total_failed + 1))
fi
# The Windows installer and portable zip, tried under Wine.
if [[ " ${configs[*]} " == *" win32 "* ]]; then
  echo "=== installer"
  if "$root/tools/test-installer.sh"; then
    total_passed=$((total_passed + 1))
  else
    total_failed=$((total_failed + 1))
  fi
fi

echo "Polyglade tests (${configs[*]}):"
echo "$total_passed passed, $total_failed failed"
[ "$total_failed" -eq 0 ]
