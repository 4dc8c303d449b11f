#!/usr/bin/env bash
# Configures and builds one configuration: tools/build.sh CONFIG [ninja targets...]
# CONFIG is linux, win32, linux-asan (AddressSanitizer, LeakSanitizer and
# UndefinedBehaviorSanitizer) or linux-tsan (ThreadSanitizer); the build folder is
# build/CONFIG in the source tree. The sanitizer builds hold only the tests they run.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
config="${1:-linux}"; shift || true

launcher=()
if command -v ccache >/dev/null; then
  # Relative paths inside the tree let clones in other folders share the cache.
  export CCACHE_BASEDIR="$root"
  export CCACHE_NOHASHDIR=1
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi

case "$config" in
  linux)
    build="$root/build/linux"
    cmake -S "$root" -B "$build" -G Ninja "${launcher[@]}" >/dev/null
    ;;
  win32)
    build="$root/build/win32"
    prefix="$("$root/tools/build-win-deps.sh")"
    service_prefix="$("$root/tools/build-win-service-deps.sh")"
    cmake -S "$root" -B "$build" -G Ninja "${launcher[@]}" \
      -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-mingw-i686.cmake" \
      -DPOLYGLADE_WIN_DEPS="$prefix" -DPOLYGLADE_SERVICE_DEPS="$service_prefix" >/dev/null
    ;;
  linux-asan|linux-tsan)
    build="$root/build/$config"
    sanitizer=address; [ "$config" = linux-tsan ] && sanitizer=thread
    cmake -S "$root" -B "$build" -G Ninja "${launcher[@]}" -DPOLYGLADE_SANITIZE="$sanitizer" >/dev/null
    # The threads' tests and the service they start; nothing else is built there.
    if [ "$config" = linux-tsan ] && [ "$#" -eq 0 ]; then
      set -- test_capture test_translation test_service polyglade-service
    fi
    ;;
  *) echo "usage: $0 linux|win32|linux-asan|linux-tsan [targets...]" >&2; exit 2 ;;
esac

start=$(date +%s)
ninja -C "$build" "$@"
echo "build $config: $(( $(date +%s) - start )) s"
