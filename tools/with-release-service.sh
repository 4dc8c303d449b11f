#!/usr/bin/env bash
# Runs a command next to a real local service that publishes a signed release, for the
# Windows configuration's update test (Wine shares the loopback with Linux programs):
#   tools/with-release-service.sh SERVICE RELEASE_TOOL PROGRAM -- command [arguments...]
# PROGRAM is published as version 1.70, signed with a throwaway key. The command finds
# the service in POLYGLADE_TEST_UPDATE_HOST ("127.0.0.1:PORT"), the key's public half in
# POLYGLADE_TEST_UPDATE_KEY and the published program in POLYGLADE_TEST_UPDATE_PROGRAM. Without the Linux build of the service
# the script exits with 77, which the test registration counts as skipped.
set -uo pipefail
service="$1"; tool="$2"; program="$3"; shift 3
[ "${1:-}" = "--" ] && shift
if [ ! -x "$service" ] || [ ! -x "$tool" ]; then
  echo "with-release-service: $service or $tool is missing (build the linux configuration first)"
  exit 77
fi

work="$(mktemp -d)"
pid=""
cleanup() { [ -n "$pid" ] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT

public_key="$("$tool" new-key "$work/release.key")" || exit 1
cp "$program" "$work/program" || exit 1
"$tool" publish --key "$work/release.key" --version 1.70 --program "$work/program" \
  --releases "$work/releases" >/dev/null || exit 1

mkfifo "$work/out"
"$service" --port 0 --releases "$work/releases" >"$work/out" &
pid=$!
exec 5<"$work/out"
read -r -t 10 line <&5 || { echo "with-release-service: the service did not start"; exit 1; }
port="${line##*:}"

export POLYGLADE_TEST_UPDATE_HOST="127.0.0.1:$port"
export POLYGLADE_TEST_UPDATE_KEY="$public_key"
export POLYGLADE_TEST_UPDATE_PROGRAM="$work/program"
"$@"
