#!/usr/bin/env bash
# Builds the Debian package from build/linux (CPack), checks it with lintian, installs it
# with dpkg, starts the installed program on $DISPLAY and translates a sentence through
# the installed service, then removes the package again and checks nothing of it is
# left. Needs root (dpkg) and a display (the caller's DISPLAY, or one of its own).
# Prints "package: N passed, N failed".
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build/linux"
passed=0
failed=0
check() { # check NAME COMMAND...
  local name="$1"; shift
  if "$@"; then passed=$((passed + 1)); echo "ok: $name"
  else failed=$((failed + 1)); echo "FAILED: $name"; fi
}
finish() {
  echo "package: $passed passed, $failed failed"
  [ "$failed" -eq 0 ]
  exit
}

as_root() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }

if dpkg-query -W -f='${Status}' polyglade 2>/dev/null | grep -q "install ok installed"; then
  echo "polyglade is installed on this machine already; the test installs and removes its own" >&2
  failed=1; finish
fi

# The package's binaries only: the install step builds nothing else.
start=$(date +%s)
"$root/tools/build.sh" linux Polyglade polyglade-service polyglade_icons polyglade_changelog >/dev/null || { failed=1; finish; }
rm -rf "$build/package"
(cd "$build" && cpack -G DEB -B "$build/package" >"$build/package.log" 2>&1)
deb="$(ls "$build"/package/polyglade_*.deb 2>/dev/null | head -1)"
echo "package: cpack $(( $(date +%s) - start )) s: ${deb:-nothing}"
check "cpack makes a .deb" test -n "$deb"
[ -n "$deb" ] || { cat "$build/package.log"; finish; }

start=$(date +%s)
lintian --fail-on error --tag-display-limit 0 "$deb" >"$build/lintian.log" 2>&1
lintian_status=$?
echo "package: lintian $(( $(date +%s) - start )) s"
cat "$build/lintian.log"
check "lintian reports no errors" test "$lintian_status" -eq 0

tmp="$(mktemp -d)"
own_display=0
program_pid=
service_pid=
cleanup() {
  [ -n "$program_pid" ] && kill "$program_pid" 2>/dev/null && wait "$program_pid" 2>/dev/null
  [ -n "$service_pid" ] && kill "$service_pid" 2>/dev/null && wait "$service_pid" 2>/dev/null
  if [ "$own_display" = 1 ]; then stop_test_display; fi
  rm -rf "$tmp"
}
trap cleanup EXIT

check "dpkg installs it" as_root dpkg -i "$deb"
dpkg -L polyglade >"$tmp/files" 2>/dev/null
check "program in /usr/bin" test -x /usr/bin/Polyglade
check "service in /usr/lib/polyglade" test -x /usr/lib/polyglade/polyglade-service
check "desktop entry and icons" test -f /usr/share/applications/polyglade.desktop -a \
  -f /usr/share/icons/hicolor/48x48/apps/polyglade.png -a -f /usr/share/icons/hicolor/scalable/apps/polyglade.svg
metainfo_valid() { # errors fail; warnings (such as a non-rDNS id) are shown
  local out; out="$(appstreamcli validate --no-net /usr/share/metainfo/polyglade.metainfo.xml 2>&1)"
  echo "$out" | sed 's/^/  /'; ! grep -q '^E:' <<<"$out"
}
check "AppStream metainfo has no errors" metainfo_valid

translates() { # translates PORT: an English sentence comes back in Spanish
  local answer
  answer="$(curl -s --max-time 20 "http://127.0.0.1:$1/ajax/services/language/translate?v=1.0&q=Good%20morning%2C%20my%20friend.&langpair=en%7Ces")"
  echo "  answer: $answer"
  grep -qi "amigo" <<<"$answer"
}

# The installed service on its own, on a free port.
/usr/lib/polyglade/polyglade-service --port 0 >"$tmp/service.out" 2>&1 &
service_pid=$!
for _ in $(seq 1 100); do grep -q listening "$tmp/service.out" && break; sleep 0.1; done
port="$(sed -nE 's/.*:([0-9]+)$/\1/p' "$tmp/service.out" | head -1)"
check "the installed service translates a sentence" translates "${port:-0}"
kill "$service_pid"; wait "$service_pid" 2>/dev/null; service_pid=

# The installed program on the display: it starts the installed service itself.
if [ -z "${DISPLAY:-}" ]; then
  source "$root/tools/display.sh"; start_test_display && own_display=1
fi
mkdir -p "$tmp/home"
# The single-instance lock lives in /var/tmp: where it may, the program gets one of its
# own, so that a Polyglade running elsewhere on the machine does not turn it away.
run=(/usr/bin/Polyglade)
if unshare -m sh -c 'mount -t tmpfs tmpfs /var/tmp' 2>/dev/null; then
  run=(unshare -m sh -c 'mount -t tmpfs tmpfs /var/tmp && exec /usr/bin/Polyglade')
fi
HOME="$tmp/home" XDG_CONFIG_HOME= "${run[@]}" >/dev/null 2>&1 &
program_pid=$!
service_child() {
  local child
  for child in $(pgrep -P "$program_pid") $(pgrep -P "$(pgrep -P "$program_pid" | head -1)" 2>/dev/null); do
    [ "$(readlink "/proc/$child/exe")" = /usr/lib/polyglade/polyglade-service ] && { echo "$child"; return 0; }
  done
  return 1
}
started_service() { service_child >/dev/null; }
for _ in $(seq 1 300); do started_service && break; sleep 0.1; done
check "the installed program runs and starts the installed service" started_service
# The program's own service listens on a loopback port of its own with a key only the
# program knows: a request without it is refused.
keyed_own_port() {
  local pid port answer
  pid="$(service_child)" || return 1
  for _ in $(seq 1 100); do
    port="$(ss -ltnpH 2>/dev/null | grep "pid=$pid," | sed -nE 's/.*127\.0\.0\.1:([0-9]+).*/\1/p' | head -1)"
    [ -n "$port" ] && break
    sleep 0.1
  done
  echo "  port: ${port:-none}"
  [ -n "$port" ] && [ "$port" != 8765 ] || return 1
  answer="$(curl -s --max-time 20 "http://127.0.0.1:$port/ajax/services/language/translate?v=1.0&q=Good%20morning&langpair=en%7Ces")"
  echo "  answer without the key: $answer"
  ! grep -qi "translatedText" <<<"$answer"
}
check "the program's own service listens on a port of its own and wants its key" keyed_own_port
kill "$program_pid"; wait "$program_pid" 2>/dev/null; program_pid=

check "dpkg removes it" as_root dpkg --purge polyglade
left=0
while read -r f; do
  [ -f "$f" ] || [ -L "$f" ] && { echo "  left behind: $f"; left=1; }
done <"$tmp/files"
check "no file of the package is left" test "$left" -eq 0
finish
