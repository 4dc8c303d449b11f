#!/usr/bin/env bash
# Builds the Windows installer and the portable zip (build/win32, target `installer`) and
# tries the installer under Wine in a fresh prefix of its own: a silent per-user install,
# the installed program starts (and its service answers, where the build carries one),
# a silent uninstall removes every installed file and keeps Settings.txt.
# Needs a display (the caller's DISPLAY, or one of its own).
# Prints "installer: N passed, N failed".
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build/win32"
passed=0
failed=0
check() { # check NAME COMMAND...
  local name="$1"; shift
  if "$@"; then passed=$((passed + 1)); echo "ok: $name"
  else failed=$((failed + 1)); echo "FAILED: $name"; fi
}
finish() {
  echo "installer: $passed passed, $failed failed"
  [ "$failed" -eq 0 ]
  exit
}

start=$(date +%s)
"$root/tools/build.sh" win32 installer >"$build.installer.log" 2>&1 || { cat "$build.installer.log"; failed=1; finish; }
version="$(sed -nE 's/^set\(POLYGLADE_VERSION_STRING "([^"]+)"\)/\1/p' "$root/CMakeLists.txt")"
setup="$build/packages/Polyglade-$version-setup.exe"
zip="$build/packages/Polyglade-$version-portable.zip"
echo "installer: built in $(( $(date +%s) - start )) s"
check "the installer is made" test -f "$setup"
check "the portable zip holds the program" bash -c "cmake -E tar tf '$zip' | grep -qx 'Polyglade/Polyglade.exe'"
[ -f "$setup" ] || finish

export WINEPREFIX="$build/installer-test-prefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d"
own_display=0
program_pid=
cleanup() {
  [ -n "$program_pid" ] && kill "$program_pid" 2>/dev/null
  wineserver -k 2>/dev/null # this prefix's own server only
  [ "$own_display" = 1 ] && stop_test_display
  rm -rf "$WINEPREFIX"
}
trap cleanup EXIT
if [ -z "${DISPLAY:-}" ]; then
  source "$root/tools/display.sh"; start_test_display && own_display=1
fi
rm -rf "$WINEPREFIX"
start=$(date +%s)
wineboot -i >/dev/null 2>&1
wineserver -w
echo "installer: fresh prefix in $(( $(date +%s) - start )) s"

users="$WINEPREFIX/drive_c/users/$(id -un)"
dir="$users/AppData/Local/Programs/Polyglade"
settings="$users/Documents/Polyglade/Settings.txt"
shortcut="$users/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Polyglade.lnk"

start=$(date +%s)
wine "$setup" /S >/dev/null 2>&1
wineserver -w
echo "installer: silent install in $(( $(date +%s) - start )) s"
check "installed for the user, without rights" test -f "$dir/Polyglade.exe" -a -f "$dir/Uninstall.exe"
check "Start-menu entry" test -f "$shortcut"
check "uninstall entry in the user's registry" \
  bash -c "wine reg query 'HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Polyglade' /v QuietUninstallString 2>/dev/null | grep -q Uninstall.exe"
find "$dir" -type f | sort >"$build/installed-files.txt"

# The installed program starts, writes its settings and keeps running.
loopback_ports() { ss -ltnH 2>/dev/null | sed -nE 's/.*127\.0\.0\.1:([0-9]+).*/\1/p' | sort -u; }
loopback_ports >"$build/ports-before.txt"
wine "$dir/Polyglade.exe" >/dev/null 2>&1 &
program_pid=$!
for _ in $(seq 1 300); do [ -f "$settings" ] && break; sleep 0.1; done
sleep 1
check "the installed program starts and writes its settings" test -f "$settings"
check "the installed program keeps running" kill -0 "$program_pid"
if ls "$dir" | grep -qi '^polyglade-service'; then
  # The program starts its own service on a loopback port of its own, with a key only the
  # program knows: a look-up without it is refused.
  answers() {
    local port code
    for _ in $(seq 1 150); do
      # Under Wine the socket may belong to the Wine server: the new loopback port is the one.
      port="$(loopback_ports | comm -13 "$build/ports-before.txt" - | grep -vx 8765 | head -1)"
      [ -n "$port" ] && break
      sleep 0.2
    done
    echo "  service port: ${port:-none}"
    [ -n "$port" ] || return 1
    code="$(curl -s --max-time 5 -o "$build/installer-answer.txt" -w '%{http_code}' \
      "http://127.0.0.1:$port/dictionary?langpair=en%7Cde&q=house")"
    echo "  without the key: HTTP $code"
    [ "$code" != 200 ]
  }
  check "the installed program starts its own keyed service" answers
else
  echo "note: this build carries no Windows service; its answer is not checked"
fi
kill "$program_pid" 2>/dev/null
wine taskkill /F /IM Polyglade.exe >/dev/null 2>&1
wineserver -w
program_pid=
echo "user setting" >>"$settings"
echo "  the program's documents folder: $(ls "$(dirname "$settings")" | tr '\n' ' ')"

start=$(date +%s)
wine "$dir/Uninstall.exe" /S >/dev/null 2>&1
wineserver -w # the uninstaller runs on from a copy of itself
echo "installer: silent uninstall in $(( $(date +%s) - start )) s"
left=0
while read -r f; do [ -e "$f" ] && { echo "  left behind: $f"; left=1; }; done <"$build/installed-files.txt"
check "every installed file is removed" test "$left" -eq 0 -a ! -e "$dir"
check "the Start-menu entry is removed" test ! -e "$shortcut"
check "the uninstall entry is removed" bash -c "! wine reg query 'HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Polyglade' >/dev/null 2>&1"
check "Settings.txt is kept" grep -q "user setting" "$settings"
check "the files the program wrote are gone, Settings.txt alone is left" \
  test "$(ls "$(dirname "$settings")")" = "Settings.txt"
finish
