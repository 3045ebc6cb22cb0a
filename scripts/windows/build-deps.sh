#!/usr/bin/env bash
# Cross-builds, once, the third-party libraries the Windows build links statically, from
# Debian's own source packages (with Debian's patches), into a prefix the build folder links to:
#
#   scripts/windows/build-deps.sh BUILD_DIR      -> BUILD_DIR/deps/prefix
#
# The libraries depend only on this script, the toolchain file and the cross compilers, so they
# are built once a machine, into ~/.cache/duvo/windows-deps/KEY (DUVO_WINDOWS_DEPS_CACHE
# elsewhere), KEY a hash of those three; every clone and build folder (CI starts from a clean
# clone) links BUILD_DIR/deps there. Each library is built only when its stamp is missing, so a
# second run does nothing. zlib is Debian's libz-mingw-w64-dev.
set -euo pipefail

root="$(cd "$(dirname "$0")/../.." && pwd)"
build_dir="$(mkdir -p "$1" && cd "$1" && pwd)"
jobs="${JOBS:-$(nproc)}"
toolchain="$root/cmake/windows/mingw-w64.cmake"

key="$({
    cat "$root/scripts/windows/build-deps.sh" "$toolchain"
    x86_64-w64-mingw32-g++-posix --version
    dpkg-query -W mingw-w64 libz-mingw-w64-dev
} | sha256sum | cut -c1-16)"
deps="${DUVO_WINDOWS_DEPS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/duvo/windows-deps}/$key"
prefix="$deps/prefix"
mkdir -p "$deps/src" "$deps/build" "$prefix"
# Two builds at once (two clones, say) build the libraries one after the other.
exec {deps_lock}> "$deps.lock"
flock "$deps_lock"
if [ -d "$build_dir/deps" ] && [ ! -L "$build_dir/deps" ]; then
    rm -rf "$build_dir/deps" # built here by an earlier version of this script
fi
ln -sfn "$deps" "$build_dir/deps"

# True when every file the .dsc lists (detached .asc signatures aside) is present with its sum.
sha256_matches() {
    local dsc="$1"
    awk '/^Checksums-Sha256:/ { on = 1; next } /^[^ ]/ { on = 0 } on && $3 !~ /\.asc$/ { print $1 "  " $3 }' "$dsc" \
        | (cd "$(dirname "$dsc")" && sha256sum --quiet -c -)
}

# The source package of a library, unpacked once with Debian's patches applied.
unpack() {
    local package="$1"
    local dir
    dir="$(find "$deps/src" -maxdepth 1 -type d -name "${package}-*" -print -quit)"
    if [ -z "$dir" ]; then
        # apt checks the .dsc against the archive's signed index. Some mirrors lack an upstream
        # tarball's detached .asc signature, which apt and dpkg-source then refuse to go without;
        # so the tarballs are checked here against the .dsc's SHA-256 sums and unpacked unchecked.
        (cd "$deps/src" && apt-get source --download-only -qq "$package" > "$deps/src/$package.fetch.log" 2>&1) || true
        local dsc
        dsc="$(ls "$deps/src/${package}"_*.dsc 2>/dev/null | head -n 1)"
        if [ -z "$dsc" ] || ! sha256_matches "$dsc" \
            || ! (cd "$deps/src" && dpkg-source --no-check -x "$dsc" > "$deps/src/$package.unpack.log" 2>&1); then
            echo "build-deps: cannot fetch the Debian source of $package (is there a deb-src entry? scripts/setup-windows.sh adds one)" >&2
            cat "$deps/src/$package.fetch.log" >&2
            exit 1
        fi
        dir="$(find "$deps/src" -maxdepth 1 -type d -name "${package}-*" -print -quit)"
    fi
    echo "$dir"
}

# Whether library NAME still has to be built; says so, and starts its log, when it has.
needs_build() {
    [ -f "$deps/build/$1.done" ] && return 1
    echo "build-deps: $1 (from Debian's $2)"
    rm -rf "$deps/build/$1" && mkdir -p "$deps/build/$1"
    : > "$deps/build/$1.log"
}

# Runs a build step of library NAME into its log; on failure shows the log's end and stops.
logged() {
    local name="$1"
    shift
    "$@" >> "$deps/build/$name.log" 2>&1 || { tail -n 30 "$deps/build/$name.log" >&2; exit 1; }
}

# A CMake project cross-built as a static library and installed into the prefix.
cmake_lib() {
    local name="$1" package="$2" subdir="$3"
    shift 3
    needs_build "$name" "$package" || return 0
    local src
    src="$(unpack "$package")"
    logged "$name" cmake -S "$src/$subdir" -B "$deps/build/$name" -G Ninja \
        -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DDUVO_WINDOWS_DEPS="$prefix" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_PREFIX_PATH="$prefix" \
        -DBUILD_SHARED_LIBS=OFF -DCMAKE_POSITION_INDEPENDENT_CODE=ON "$@"
    logged "$name" cmake --build "$deps/build/$name" --parallel "$jobs"
    logged "$name" cmake --install "$deps/build/$name"
    touch "$deps/build/$name.done"
}

# An autotools project (Debian's opus tarball lacks part of its CMake build), the same way.
autotools_lib() {
    local name="$1" package="$2"
    shift 2
    needs_build "$name" "$package" || return 0
    local src
    src="$(unpack "$package")"
    (
        cd "$deps/build/$name" || exit 1
        logged "$name" "$src/configure" --host=x86_64-w64-mingw32 --prefix="$prefix" --disable-shared \
            --enable-static CC=x86_64-w64-mingw32-gcc-posix CFLAGS="-O2" "$@"
        logged "$name" make -j "$jobs"
        logged "$name" make install
    ) || exit 1
    touch "$deps/build/$name.done"
}

cmake_lib ogg libogg . -DINSTALL_DOCS=OFF -DBUILD_TESTING=OFF
cmake_lib vorbis libvorbis . -DBUILD_TESTING=OFF
cmake_lib flac flac . -DBUILD_CXXLIBS=OFF -DBUILD_PROGRAMS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_TESTING=OFF \
    -DBUILD_DOCS=OFF -DINSTALL_MANPAGES=OFF -DWITH_OGG=ON -DWITH_STACK_PROTECTOR=OFF
cmake_lib mpg123 mpg123 ports/cmake -DBUILD_PROGRAMS=OFF -DBUILD_LIBOUT123=OFF
# libsndfile links its Ogg codecs only when Opus is there too, and reads MP3 (through mpg123)
# only when it can write it too, through LAME.
autotools_lib lame lame --disable-frontend --disable-gtktest --disable-decoder
autotools_lib opus opus --disable-doc --disable-extra-programs
cmake_lib sndfile libsndfile . -DCMAKE_C_FLAGS=-DFLAC__NO_DLL -DBUILD_PROGRAMS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_TESTING=OFF \
    -DENABLE_EXTERNAL_LIBS=ON -DENABLE_MPEG=ON -DINSTALL_MANPAGES=OFF -DENABLE_CPACK=OFF
cmake_lib soxr libsoxr . -DBUILD_TESTS=OFF -DBUILD_EXAMPLES=OFF -DWITH_OPENMP=OFF -DWITH_LSR_BINDINGS=OFF
cmake_lib png libpng1.6 . -DPNG_SHARED=OFF -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF -DPNG_TOOLS=OFF
cmake_lib jpeg libjpeg-turbo . -DENABLE_SHARED=OFF -DWITH_TURBOJPEG=OFF -DWITH_SIMD=OFF
# The window's text is drawn from our own font files through FreeType on every system, so it
# looks the same on Windows as on Linux. MinGW's zlib: without it FreeType builds its own copy,
# whose inflate functions then clash with zlib's at the link.
cmake_lib freetype freetype . -DFT_REQUIRE_ZLIB=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON \
    -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON
cmake_lib pugixml pugixml . -DPUGIXML_BUILD_TESTS=OFF
cmake_lib googletest googletest . -DBUILD_GMOCK=ON -DINSTALL_GTEST=ON
# Header-only, but installed here too: the host's copies live in /usr/include, which must never
# be on a Windows compile's include path.
cmake_lib nlohmann-json nlohmann-json3 . -DJSON_BuildTests=OFF -DJSON_Install=ON
cmake_lib cli11 cli11 . -DCLI11_BUILD_TESTS=OFF -DCLI11_BUILD_EXAMPLES=OFF -DCLI11_BUILD_DOCS=OFF

# JUCE includes jpeglib inside a namespace and needs the private header and the `boolean` type,
# which libjpeg-turbo's jconfig.h hides from MinGW (it assumes rpcndr.h defines it).
jpeg_src="$(unpack libjpeg-turbo)"
cp "$jpeg_src/jpegint.h" "$prefix/include/"
sed -i "s|^#ifndef __RPCNDR_H__.*|#if 1 /* jpeglib sits in a namespace of its own in JUCE: boolean must be there */|" "$prefix/include/jconfig.h"

# What pkg-config must say for static Windows libraries: FLAC's headers declare dllimport
# unless told otherwise, mpg123 calls the shell's path functions, and soxr installs no .pc file.
pc="$prefix/lib/pkgconfig"
# Static libraries need their own dependencies on every link line: what a .pc file keeps
# "private" (for a shared library's sake) is made public.
for file in "$pc"/*.pc; do
    awk '/^Requires:/ { req = substr($0, 10); next } /^Requires.private:/ { preq = substr($0, 18); next }
         /^Libs:/ { libs = $0; next } /^Libs.private:/ { plibs = substr($0, 14); next } { print }
         END { print "Requires:" req (preq != "" ? " " preq : ""); print libs (plibs != "" ? " " plibs : "") }' \
        "$file" > "$file.new" && mv "$file.new" "$file"
done
grep -q FLAC__NO_DLL "$pc/flac.pc" || sed -i 's|^Cflags: \(.*\)|Cflags: \1 -DFLAC__NO_DLL|' "$pc/flac.pc"
grep -q lshlwapi "$pc/libmpg123.pc" || sed -i 's|^Libs: \(.*\)|Libs: \1 -lshlwapi|' "$pc/libmpg123.pc"
# Opus builds with _FORTIFY_SOURCE, whose checked copies MinGW keeps in libssp.
grep -q lssp "$pc/opus.pc" || sed -i 's|^Libs: \(.*\)|Libs: \1 -lssp|' "$pc/opus.pc"
cat > "$pc/soxr.pc" <<PC
prefix=$prefix
libdir=\${prefix}/lib
includedir=\${prefix}/include

Name: soxr
Description: High quality, one-dimensional sample-rate conversion library
Version: 0.1.3
Libs: -L\${libdir} -lsoxr
Cflags: -I\${includedir}
PC

echo "build-deps: libraries in $prefix"
