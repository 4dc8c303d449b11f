#!/usr/bin/env bash
# Builds the Windows (i686 MinGW-w64) libraries that Debian does not ship for MinGW,
# from Debian's own source packages: libpng and libjpeg-turbo (static, for JUCE's image
# loaders), GNU FriBidi and curl (DLLs that the program carries), libsodium (static,
# for the signature check of downloaded updates) and HarfBuzz (static, text shaping; only
# the library, without glib, cairo, ICU or FreeType). zlib comes from libz-mingw-w64-dev.
#
# The result goes to a cache folder outside the source tree, keyed by the versions and
# by this script's revision, so that every clone and every build folder shares it. A
# finished prefix is reused as it is; a missing or unfinished one is built anew.
#
# Prints the prefix on stdout and nothing else; progress goes to stderr.
set -euo pipefail

# Bump when the way the libraries are built changes: the cache key changes with it.
revision=1
png_version="1.6.39-2+deb12u5"       # the newest libpng1.6 source is no longer served
jpeg_version="1:2.1.5-2"
fribidi_version="1.0.8-2.1"
curl_version="7.88.1-10+deb12u15"
# Added to a finished prefix on its own (marker file below), so that prefixes built before
# it came need not be rebuilt whole.
sodium_version="1.0.18-1+deb12u1"
harfbuzz_version="6.0.0+dfsg-3"

exec 3>&1 1>&2

host=i686-w64-mingw32
mingw_root=/usr/$host
cache="${POLYGLADE_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/polyglade}/win-deps"
key="r${revision}-png${png_version}-jpeg${jpeg_version#*:}-fribidi${fribidi_version}-curl${curl_version}"
prefix="$cache/$key"

sodium_marker="$prefix/.sodium-$sodium_version"
harfbuzz_marker="$prefix/.harfbuzz-$harfbuzz_version"
if [ -f "$prefix/.complete" ] && [ -f "$sodium_marker" ] && [ -f "$harfbuzz_marker" ]; then
  echo "$prefix" >&3
  exit 0
fi

mkdir -p "$cache"
# Two builds starting at once (two clones, or two configurations) build the prefix once.
exec 4>"$cache/$key.lock"
flock 4
if [ -f "$prefix/.complete" ] && [ -f "$sodium_marker" ] && [ -f "$harfbuzz_marker" ]; then
  echo "$prefix" >&3
  exit 0
fi

as_root() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }
apt_lock=(-o DPkg::Lock::Timeout=600)

for tool in $host-gcc-posix $host-g++-posix cmake ninja dpkg-source autoreconf libtoolize; do
  command -v "$tool" >/dev/null || { echo "build-win-deps: $tool is missing (run tools/setup.sh)"; exit 1; }
done
[ -f "$mingw_root/lib/libz.a" ] || { echo "build-win-deps: libz-mingw-w64-dev is missing (run tools/setup.sh)"; exit 1; }

# apt-get source needs deb-src lines; add them for the archive the machine already uses.
if ! grep -rqs '^\(Types:.*deb-src\|deb-src\)' /etc/apt/sources.list /etc/apt/sources.list.d/; then
  echo "build-win-deps: adding deb-src lines for Debian's source packages"
  if [ -f /etc/apt/sources.list.d/debian.sources ]; then
    sed 's/^Types:.*/Types: deb-src/' /etc/apt/sources.list.d/debian.sources \
      | as_root tee /etc/apt/sources.list.d/polyglade-deb-src.sources >/dev/null
  else
    grep -hs '^deb ' /etc/apt/sources.list | sed 's/^deb /deb-src /' \
      | as_root tee /etc/apt/sources.list.d/polyglade-deb-src.list >/dev/null
  fi
  as_root apt-get "${apt_lock[@]}" update -qq
fi

fetch() {
  local name=$1 version=$2
  echo "build-win-deps: fetching $name $version"
  if ! apt-get "${apt_lock[@]}" source --download-only -qq "$name=$version" >/dev/null 2>"$work/fetch.log"; then
    # A stale package list is the usual reason; refresh it once and try again.
    as_root apt-get "${apt_lock[@]}" update -qq
    apt-get "${apt_lock[@]}" source --download-only -qq "$name=$version" >/dev/null || {
      echo "build-win-deps: could not fetch the source of $name $version"; exit 1; }
  fi
  local dsc
  dsc=$(ls "${name}_${version#*:}.dsc")
  dpkg-source -x "$dsc" "$name" >/dev/null 2>&1 || { echo "build-win-deps: could not unpack $dsc"; exit 1; }
}

# Debian's libsodium, configured for MinGW: a static library, linked into the program.
build_sodium() {
  local t=$(date +%s) swork="$cache/$key.sodium-work"
  rm -rf "$swork"
  mkdir -p "$swork/src"
  (
    cd "$swork/src"
    work="$swork"
    fetch libsodium "$sodium_version"
    cd libsodium
    # Debian's source carries no generated configure script.
    autoreconf -fi >"$swork/autoreconf.log" 2>&1 \
      || { tail -30 "$swork/autoreconf.log"; echo "build-win-deps: libsodium: autoreconf failed"; exit 1; }
    ./configure --host=$host --build="$(gcc -dumpmachine)" --prefix="$prefix" \
      --disable-shared --enable-static --disable-pie CC=$host-gcc-posix \
      >"$swork/configure.log" 2>&1 \
      || { tail -30 "$swork/configure.log"; echo "build-win-deps: libsodium: configure failed"; exit 1; }
    make -j2 install >"$swork/build.log" 2>&1 \
      || { tail -30 "$swork/build.log"; echo "build-win-deps: libsodium: build failed"; exit 1; }
  ) || exit 1
  rm -rf "$swork"
  echo "libsodium $sodium_version" >>"$prefix/VERSIONS"
  touch "$sodium_marker"
  echo "build-win-deps: libsodium built in $(( $(date +%s) - t )) s"
}

# Debian's HarfBuzz: its one-file build (src/harfbuzz.cc) compiled with MinGW into a static
# library; with no optional dependency it uses its own Unicode tables. No tests, no tools.
build_harfbuzz() {
  local t=$(date +%s) hwork="$cache/$key.harfbuzz-work"
  rm -rf "$hwork"
  mkdir -p "$hwork/src"
  (
    cd "$hwork/src"
    work="$hwork"
    fetch harfbuzz "$harfbuzz_version"
    cd harfbuzz
    $host-g++-posix -std=c++11 -O2 -fno-exceptions -fno-rtti -fno-threadsafe-statics -DHB_NO_MMAP \
      -c src/harfbuzz.cc -o "$hwork/harfbuzz.o" >"$hwork/build.log" 2>&1 \
      || { tail -30 "$hwork/build.log"; echo "build-win-deps: harfbuzz: build failed"; exit 1; }
    mkdir -p "$prefix/lib" "$prefix/include/harfbuzz"
    rm -f "$prefix/lib/libharfbuzz.a"
    $host-ar rcs "$prefix/lib/libharfbuzz.a" "$hwork/harfbuzz.o"
    cp src/hb.h src/hb-*.h "$prefix/include/harfbuzz/"
  ) || exit 1
  rm -rf "$hwork"
  echo "harfbuzz $harfbuzz_version" >>"$prefix/VERSIONS"
  touch "$harfbuzz_marker"
  echo "build-win-deps: harfbuzz built in $(( $(date +%s) - t )) s"
}

if [ -f "$prefix/.complete" ]; then
  [ -f "$sodium_marker" ] || build_sodium
  [ -f "$harfbuzz_marker" ] || build_harfbuzz
  echo "$prefix" >&3
  exit 0
fi

start=$(date +%s)
rm -rf "$prefix"
work="$cache/$key.work"
rm -rf "$work"
mkdir -p "$work/src" "$prefix"
cd "$work/src"

fetch libpng1.6 "$png_version"
fetch libjpeg-turbo "$jpeg_version"
fetch fribidi "$fribidi_version"
fetch curl "$curl_version"

# Every library links its runtime statically, so the DLLs need no libgcc or winpthread
# DLL beside them.
cat >"$work/toolchain.cmake" <<EOF
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)
set(CMAKE_C_COMPILER $host-gcc-posix)
set(CMAKE_CXX_COMPILER $host-g++-posix)
set(CMAKE_RC_COMPILER $host-windres)
set(CMAKE_FIND_ROOT_PATH $mingw_root "$prefix")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
EOF

cmake_build() {
  local name=$1; shift
  local t=$(date +%s)
  cmake -S "$work/src/$name" -B "$work/build-$name" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$work/toolchain.cmake" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" "$@" >"$work/$name-configure.log" 2>&1 \
    || { tail -30 "$work/$name-configure.log"; echo "build-win-deps: $name: configure failed"; exit 1; }
  ninja -C "$work/build-$name" -j2 install >"$work/$name-build.log" 2>&1 \
    || { tail -30 "$work/$name-build.log"; echo "build-win-deps: $name: build failed"; exit 1; }
  echo "build-win-deps: $name built in $(( $(date +%s) - t )) s"
}

zlib=(-DZLIB_LIBRARY="$mingw_root/lib/libz.a" -DZLIB_INCLUDE_DIR="$mingw_root/include")

cmake_build libpng1.6 "${zlib[@]}" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_EXECUTABLES=OFF \
  -DPNG_TESTS=OFF -DSKIP_INSTALL_PROGRAMS=ON -DSKIP_INSTALL_FILES=ON

cmake_build libjpeg-turbo -DWITH_SIMD=OFF -DENABLE_SHARED=OFF -DENABLE_STATIC=ON \
  -DWITH_TURBOJPEG=OFF -DWITH_JAVA=OFF
# JUCE's loader for the system libjpeg includes this internal header, which is not installed.
cp "$work/src/libjpeg-turbo/jpegint.h" "$prefix/include/"

t=$(date +%s)
mkdir -p "$work/build-fribidi"
(
  cd "$work/build-fribidi"
  "$work/src/fribidi/configure" --host=$host --build="$(gcc -dumpmachine)" --prefix="$prefix" \
    --disable-docs --disable-static --enable-shared CC=$host-gcc-posix CC_FOR_BUILD=gcc \
    LDFLAGS="-static-libgcc" >"$work/fribidi-configure.log" 2>&1 \
    || { tail -30 "$work/fribidi-configure.log"; echo "build-win-deps: fribidi: configure failed"; exit 1; }
  make -j2 install >"$work/fribidi-build.log" 2>&1 \
    || { tail -30 "$work/fribidi-build.log"; echo "build-win-deps: fribidi: build failed"; exit 1; }
)
echo "build-win-deps: fribidi built in $(( $(date +%s) - t )) s"

cmake_build curl "${zlib[@]}" -DBUILD_SHARED_LIBS=ON -DBUILD_CURL_EXE=OFF \
  -DCURL_USE_SCHANNEL=ON -DCURL_USE_OPENSSL=OFF -DCURL_USE_LIBSSH2=OFF -DCURL_USE_LIBSSH=OFF \
  -DUSE_LIBIDN2=OFF -DUSE_WIN32_IDN=OFF -DCURL_DISABLE_LDAP=ON -DCURL_DISABLE_LDAPS=ON \
  -DENABLE_MANUAL=OFF -DBUILD_TESTING=OFF -DCURL_BROTLI=OFF -DCURL_ZSTD=OFF -DUSE_NGHTTP2=OFF \
  -DCURL_USE_GSSAPI=OFF -DCURL_ZLIB=ON

# The DLLs must stand alone: nothing but Windows' own DLLs may be imported.
for dll in "$prefix"/bin/*.dll; do
  if $host-objdump -p "$dll" | sed -n 's/^\s*DLL Name: //p' | grep -qiE '^(libgcc|libwinpthread|libstdc|libz|zlib)'; then
    echo "build-win-deps: $dll depends on a MinGW runtime DLL"
    exit 1
  fi
done

printf '%s\n' "libpng1.6 $png_version" "libjpeg-turbo $jpeg_version" \
  "fribidi $fribidi_version" "curl $curl_version" >"$prefix/VERSIONS"
rm -rf "$work"
touch "$prefix/.complete"
build_sodium
build_harfbuzz
echo "build-win-deps: built $prefix in $(( $(date +%s) - start )) s"
echo "$prefix" >&3
