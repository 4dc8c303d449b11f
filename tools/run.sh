#!/usr/bin/env bash
# Installs what is missing, builds the Linux program and starts it on your X display.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/tools/setup.sh"
"$root/tools/build.sh" linux
if [ -z "${DISPLAY:-}" ]; then
  echo "No X display is set (DISPLAY is empty). Polyglade is a desktop program: run this"
  echo "from a desktop session, or start one, e.g.: Xvfb :5 & DISPLAY=:5 $0"
  exit 1
fi
exec "$root/build/linux/src/Polyglade"
