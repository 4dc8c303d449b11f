#!/usr/bin/env bash
# Builds what the Windows (i686 MinGW-w64) local service needs from Debian's own source
# packages: CLD2 as a static library (the 83-language tables that Debian's libcld2 has)
# and cpp-httplib's header with Debian's patches. zlib comes from libz-mingw-w64-dev.
#
# Debian serves CLD2's original tarball but no longer its packaging tarball: the original
# is taken alone, after its SHA-256 has been checked against the source package's .dsc.
#
# Cached like tools/build-win-deps.sh: a prefix outside the source tree keyed by the
# versions and this script's revision. Prints the prefix on stdout and nothing else.
set -euo pipefail

revision=1
cld2_version="0.0.0-git20150806-9"
httplib_version="0.11.4+ds-1+deb12u1"

exec 3>&1 1>&2

host=i686-w64-mingw32
cache="${POLYGLADE_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/polyglade}/win-service-deps"
key="r${revision}-cld2${cld2_version}-httplib${httplib_version}"
prefix="$cache/$key"

if [ -f "$prefix/.complete" ]; then
  echo "$prefix" >&3
  exit 0
fi
mkdir -p "$cache"
exec 4>"$cache/$key.lock"
flock 4
if [ -f "$prefix/.complete" ]; then
  echo "$prefix" >&3
  exit 0
fi

as_root() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }
apt_lock=(-o DPkg::Lock::Timeout=600)
for tool in $host-g++-posix $host-gcc-ar-posix dpkg-source; do
  command -v "$tool" >/dev/null || { echo "build-win-service-deps: $tool is missing (run tools/setup.sh)"; exit 1; }
done
# tools/build-win-deps.sh adds the deb-src lines when they are missing; it runs first.
if ! grep -rqs '^\(Types:.*deb-src\|deb-src\)' /etc/apt/sources.list /etc/apt/sources.list.d/; then
  echo "build-win-service-deps: no deb-src lines (tools/build-win-deps.sh adds them)"
  exit 1
fi

start=$(date +%s)
rm -rf "$prefix"
work="$cache/$key.work"
rm -rf "$work"
mkdir -p "$work/src" "$prefix/include" "$prefix/lib"
cd "$work/src"

echo "build-win-service-deps: fetching cpp-httplib $httplib_version"
apt-get "${apt_lock[@]}" source --download-only -qq "cpp-httplib=$httplib_version" >/dev/null 2>"$work/fetch.log" || {
  as_root apt-get "${apt_lock[@]}" update -qq
  apt-get "${apt_lock[@]}" source --download-only -qq "cpp-httplib=$httplib_version" >/dev/null; }
dpkg-source -x "cpp-httplib_${httplib_version}.dsc" httplib >/dev/null 2>&1 \
  || { echo "build-win-service-deps: could not unpack cpp-httplib"; exit 1; }
# Header-only upstream; Debian's patches are applied by dpkg-source.
cp httplib/httplib.h "$prefix/include/"

echo "build-win-service-deps: fetching cld2 $cld2_version"
apt-get "${apt_lock[@]}" source --download-only -qq "cld2=$cld2_version" >/dev/null 2>>"$work/fetch.log" || true
dsc="cld2_${cld2_version}.dsc"
orig="cld2_${cld2_version%-*}.orig.tar.gz"
[ -f "$dsc" ] && [ -f "$orig" ] || { cat "$work/fetch.log"; echo "build-win-service-deps: could not fetch cld2's sources"; exit 1; }
expected=$(awk '/^Checksums-Sha256:/{on=1; next} /^[^ ]/{on=0} on && $3 == f {print $1}' f="$orig" "$dsc")
actual=$(sha256sum "$orig" | cut -d' ' -f1)
[ -n "$expected" ] && [ "$expected" = "$actual" ] \
  || { echo "build-win-service-deps: $orig does not match the checksum in $dsc"; exit 1; }
mkdir cld2 && tar xzf "$orig" -C cld2 --strip-components=1

t=$(date +%s)
# The file list of upstream's libcld2 (internal/compile_libs.sh): the small tables.
cld2_sources="cldutil.cc cldutil_shared.cc compact_lang_det.cc compact_lang_det_hint_code.cc
  compact_lang_det_impl.cc debug.cc fixunicodevalue.cc generated_entities.cc generated_language.cc
  generated_ulscript.cc getonescriptspan.cc lang_script.cc offsetmap.cc scoreonescriptspan.cc
  tote.cc utf8statetable.cc cld_generated_cjk_uni_prop_80.cc cld2_generated_cjk_compatible.cc
  cld_generated_cjk_delta_bi_4.cc generated_distinct_bi_0.cc cld2_generated_quadchrome_2.cc
  cld2_generated_deltaoctachrome.cc cld2_generated_distinctoctachrome.cc
  cld_generated_score_quad_octa_2.cc"
mkdir -p "$work/build-cld2"
printf '%s\n' $cld2_sources | xargs -P 2 -I{} sh -c \
  "$host-g++-posix -O2 -w -std=gnu++98 -c '$work/src/cld2/internal/{}' -o '$work/build-cld2/{}.o'" \
  || { echo "build-win-service-deps: cld2: build failed"; exit 1; }
$host-gcc-ar-posix rcs "$prefix/lib/libcld2.a" "$work"/build-cld2/*.o
mkdir -p "$prefix/include/cld2/public" "$prefix/include/cld2/internal"
cp cld2/public/*.h "$prefix/include/cld2/public/"
cp cld2/internal/*.h "$prefix/include/cld2/internal/"
echo "build-win-service-deps: cld2 built in $(( $(date +%s) - t )) s"

printf '%s\n' "cld2 $cld2_version" "cpp-httplib $httplib_version" >"$prefix/VERSIONS"
rm -rf "$work"
touch "$prefix/.complete"
echo "build-win-service-deps: built $prefix in $(( $(date +%s) - start )) s"
echo "$prefix" >&3
