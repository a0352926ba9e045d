#!/usr/bin/env bash
# Builds the third-party libraries from Debian's source packages with the
# cross compiler, into a cache outside the clone keyed by version.
# Prints the install prefix on its last line.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
cache=${ZYN_CACHE:-$HOME/.cache/zyn}
jobs=${ZYN_JOBS:-$(nproc)}
toolchain=$root/cmake/toolchain-i686-mingw.cmake

log() { printf '[deps] %s\n' "$*" >&2; }

# The key covers everything that changes the built bytes: the source versions,
# the compiler and this script with the toolchain file.
# awk reads to the end: leaving early would stop apt-cache with SIGPIPE, which
# pipefail turns into a failure once the listing outgrows one write.
source_version() { apt-cache showsrc "$1" | awk '/^Version:/ && !seen { print $2; seen = 1 }'; }
declare -A version
for pkg in imgui freetype libsdl2 libsdl2-mixer googletest; do
    version[$pkg]=$(source_version "$pkg")
    [ -n "${version[$pkg]}" ] || { log "no source package $pkg (is deb-src configured? run tools/setup-machine.sh)"; exit 1; }
done
compiler=$(i686-w64-mingw32-g++-posix -dumpfullversion)
key=$( { for p in "${!version[@]}"; do echo "$p=${version[$p]}"; done | sort; echo "$compiler";
         cat "$0" "$toolchain"; } | sha256sum | cut -c1-16)
prefix=$cache/deps/$key
if [ -f "$prefix/.complete" ]; then
    echo "$prefix"
    exit 0
fi

log "building dependencies into $prefix"
work=$cache/deps/work-$key
rm -rf "$work" "$prefix"
mkdir -p "$work" "$prefix"
cd "$work"

fetch() {  # unpacks a Debian source package with its patches, prints the folder
    local pkg=$1
    apt-get source -qq --download-only "$pkg=${version[$pkg]}" >/dev/null
    local dsc
    dsc=$(ls "${pkg}"_*.dsc | head -n1)
    dpkg-source -x "$dsc" "src-$pkg" >/dev/null
    echo "$work/src-$pkg"
}

cmake_build() {  # source dir, build dir, extra cmake args...
    local src=$1 build=$2; shift 2
    cmake -S "$src" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
        -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_FIND_ROOT_PATH="$prefix;/usr/i686-w64-mingw32" \
        "$@" >"$build.log" 2>&1 || { tail -40 "$build.log" >&2; exit 1; }
    cmake --build "$build" -j "$jobs" >>"$build.log" 2>&1 || { tail -40 "$build.log" >&2; exit 1; }
    cmake --install "$build" >>"$build.log" 2>&1 || { tail -40 "$build.log" >&2; exit 1; }
}

log "googletest ${version[googletest]}"
src=$(fetch googletest)
cmake_build "$src" build-googletest -DBUILD_GMOCK=ON -DINSTALL_GTEST=ON -Dgtest_disable_pthreads=OFF

log "freetype ${version[freetype]}"
src=$(fetch freetype)
cmake_build "$src" build-freetype -DBUILD_SHARED_LIBS=OFF \
    -DFT_DISABLE_ZLIB=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON \
    -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON

log "SDL2 ${version[libsdl2]}"
src=$(fetch libsdl2)
cmake_build "$src" build-sdl2 -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF \
    -DSDL_RENDER=OFF -DSDL_JOYSTICK=OFF -DSDL_HAPTIC=OFF -DSDL_HIDAPI=OFF \
    -DSDL_SENSOR=OFF -DSDL_OPENGL=OFF -DSDL_OPENGLES=OFF -DSDL_VULKAN=OFF

log "SDL2_mixer ${version[libsdl2-mixer]}"
src=$(fetch libsdl2-mixer)
cmake_build "$src" build-sdl2-mixer -DBUILD_SHARED_LIBS=OFF -DSDL2MIXER_VENDORED=OFF \
    -DSDL2MIXER_DEPS_SHARED=OFF -DSDL2MIXER_SAMPLES=OFF -DSDL2MIXER_CMD=OFF \
    -DSDL2MIXER_WAVE=ON -DSDL2MIXER_MP3=ON -DSDL2MIXER_MP3_DRMP3=ON -DSDL2MIXER_MP3_MPG123=OFF \
    -DSDL2MIXER_VORBIS=STB -DSDL2MIXER_FLAC=OFF -DSDL2MIXER_OPUS=OFF -DSDL2MIXER_MOD=OFF \
    -DSDL2MIXER_MIDI=OFF

# Dear ImGui has no build of its own: its sources are compiled by our project.
log "Dear ImGui ${version[imgui]} (sources)"
src=$(fetch imgui)
rm -rf "$prefix/imgui"
cp -r "$src" "$prefix/imgui"

for p in "${!version[@]}"; do echo "$p ${version[$p]}"; done | sort > "$prefix/versions.txt"
touch "$prefix/.complete"
cd "$cache/deps"
rm -rf "$work"
log "done"
echo "$prefix"
