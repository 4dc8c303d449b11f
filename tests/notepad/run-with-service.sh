#!/usr/bin/env bash
# Runs a command with the local translation service listening on 127.0.0.1 and a free
# port, which the command finds in POLYGLADE_TEST_SERVICE ("127.0.0.1:PORT"). Wine shares
# the loopback, so Windows programs under Wine reach the Linux service.
#   run-with-service.sh SERVICE_BINARY command [arguments...]
# Exit 77 (skipped) when the service binary has not been built.
set -uo pipefail
service="$1"; shift
if [ ! -x "$service" ]; then
  echo "the local translation service is not built ($service): skipped" >&2
  exit 77
fi

out="$(mktemp)"
"$service" --port 0 >"$out" 2>&1 &
pid=$!
stop() { kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; rm -f "$out"; }
trap stop EXIT
trap 'exit 124' TERM INT HUP

port=""
for _ in $(seq 1 100); do
  port="$(sed -nE 's/.*listening on http:\/\/127\.0\.0\.1:([0-9]+).*/\1/p' "$out" | head -1)"
  [ -n "$port" ] && break
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
if [ -z "$port" ]; then
  echo "the local translation service did not start:" >&2
  cat "$out" >&2
  exit 1
fi
export POLYGLADE_TEST_SERVICE="127.0.0.1:$port"
"$@"
