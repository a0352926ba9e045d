#!/usr/bin/env bash
# Builds the third-party libraries from Debian's source packages, with our
# patches (tools/patches/PACKAGE/*.patch, in order), into a cache outside the
# clone keyed by what goes into them. Prints the install prefix on its last
# line.
#   tools/build-deps.sh           cross-built for the plug-in
#   tools/build-deps.sh --fuzz    the audio libraries built natively with
#                                 clang, sanitizers and libFuzzer's coverage,
#                                 for the fuzz targets (tests/fuzz)
# Both builds take the same sources, patches and library options.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
cache=${ZYN_CACHE:-$HOME/.cache/zyn}
jobs=${ZYN_JOBS:-$(nproc)}
toolchain=$root/cmake/toolchain-i686-mingw.cmake
patches=$here/patches
mode=cross
if [ "${1:-}" = --fuzz ]; then
    mode=fuzz
fi

log() { printf '[deps] %s\n' "$*" >&2; }

# The audio decoders come from the next release: its SDL2_mixer decodes MPEG
# through mpg123, Ogg Vorbis through libvorbisfile, FLAC through libFLAC and
# Opus through opusfile. So does Dear ImGui, for its input queue (a click or
# a key that begins and ends within one frame) and its current back ends. The
# rest from our own.
codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-bookworm}")
declare -A suite=(
    [googletest]=$codename [freetype]=$codename [imgui]=trixie
    [libogg]=trixie [libvorbis]=trixie [mpg123]=trixie [flac]=trixie [opus]=trixie
    [opusfile]=trixie [libsdl2]=trixie [libsdl2-mixer]=trixie
)
if [ $mode = cross ]; then
    packages=(googletest freetype imgui libogg libvorbis mpg123 flac opus opusfile libsdl2 libsdl2-mixer)
    compiler=$(i686-w64-mingw32-g++-posix -dumpfullversion)
else
    packages=(libogg libvorbis mpg123 flac opus opusfile libsdl2 libsdl2-mixer)
    compiler=$(clang-14 --version | head -n1)
fi

# The newest version of each source package in its suite, with that suite's
# security and other updates; one listing for all.
declare -A version
wanted=$(for p in "${packages[@]}"; do echo "$p=${suite[$p]}"; done)
while read -r pkg v; do
    if [ -z "${version[$pkg]:-}" ] || dpkg --compare-versions "$v" gt "${version[$pkg]}"; then
        version[$pkg]=$v
    fi
done < <(apt-cache madison "${packages[@]}" | awk -F' *[|] *' -v wanted="$wanted" '
    BEGIN { n = split(wanted, pairs, "\n"); for (i = 1; i <= n; i++) { split(pairs[i], kv, "="); suite[kv[1]] = kv[2] } }
    $3 ~ / Sources$/ {
        name = $1; sub(/^ +/, "", name)
        n = split($3, words, " "); split(words[n - 1], where, "/")
        s = suite[name]
        if (where[1] == s || where[1] == s "-security" || where[1] == s "-updates") print name, $2
    }')
for pkg in "${packages[@]}"; do
    [ -n "${version[$pkg]:-}" ] || { log "no source package $pkg in ${suite[$pkg]} (are its deb-src entries there? run tools/setup-machine.sh)"; exit 1; }
done

# The key covers everything that changes the built bytes: the source versions,
# the patches, the compiler and this script with the toolchain file.
key=$( { echo "$mode"; for p in "${packages[@]}"; do echo "$p=${version[$p]}"; done; echo "$compiler";
         cat "$0" "$toolchain"; find "$patches" -type f -name '*.patch' | sort | xargs cat; } |
       sha256sum | cut -c1-16)
prefix=$cache/deps/$key
if [ -f "$prefix/.complete" ]; then
    echo "$prefix"
    exit 0
fi

log "building dependencies ($mode) into $prefix"
work=$cache/deps/work-$key
rm -rf "$work" "$prefix"
mkdir -p "$work" "$prefix"
cd "$work"

fetch() {  # unpacks a Debian source package with its patches and ours, prints the folder
    local pkg=$1 patch
    apt-get source -qq --download-only "$pkg=${version[$pkg]}" >/dev/null
    local dsc
    dsc=$(ls "${pkg}"_*.dsc | head -n1)
    dpkg-source -x "$dsc" "src-$pkg" >/dev/null
    for patch in "$patches/$pkg"/*.patch; do
        [ -e "$patch" ] || continue
        patch -d "src-$pkg" -p1 --forward --batch --quiet < "$patch" >&2 ||
            { log "$(basename "$patch") does not apply to $pkg ${version[$pkg]}"; exit 1; }
    done
    keep_licences "$pkg" "$work/src-$pkg"
    echo "$work/src-$pkg"
}

# The package's licence texts, for the notices that travel with the release:
# Debian's copyright file and the upstream licence files at its top.
keep_licences() {  # package, source folder
    local into=$prefix/licences/$1
    mkdir -p "$into"
    cp "$2/debian/copyright" "$into/debian-copyright"
    find "$2" "$2/docs" -maxdepth 1 -type f \
        -iregex '.*/\(licen[cs]e\|copying\|copyright\|ftl\)[^/]*' \
        -exec cp {} "$into/" \; 2>/dev/null || true
}

# Natively: clang with the fuzz targets' sanitizers. UndefinedBehaviorSanitizer
# recovers here, so that its findings in these libraries can be judged
# (tests/fuzz decides which stop a run).
fuzz_flags="-fsanitize=address,undefined -fsanitize=fuzzer-no-link -fno-omit-frame-pointer -g -O1"

cmake_build() {  # source dir, build dir, extra cmake args...
    local src=$1 build=$2; shift 2
    local platform
    if [ $mode = cross ]; then
        platform=(-DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release
                  -DCMAKE_FIND_ROOT_PATH="$prefix;/usr/i686-w64-mingw32")
    else
        platform=(-DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 -DCMAKE_BUILD_TYPE=None
                  -DCMAKE_C_FLAGS="$fuzz_flags" -DCMAKE_CXX_FLAGS="$fuzz_flags")
    fi
    PKG_CONFIG_LIBDIR="$prefix/lib/pkgconfig" \
    cmake -S "$src" -B "$build" -G Ninja "${platform[@]}" \
        -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_INSTALL_LIBDIR=lib -DCMAKE_PREFIX_PATH="$prefix" \
        -DBUILD_SHARED_LIBS=OFF "$@" >"$build.log" 2>&1 || { tail -40 "$build.log" >&2; exit 1; }
    cmake --build "$build" -j "$jobs" >>"$build.log" 2>&1 || { tail -40 "$build.log" >&2; exit 1; }
    cmake --install "$build" >>"$build.log" 2>&1 || { tail -40 "$build.log" >&2; exit 1; }
}

# A library that builds with its own configure script (no CMake build).
configure_build() {  # source dir, build dir, extra configure args...
    local src=$1 build=$2; shift 2
    local platform
    if [ $mode = cross ]; then
        platform=(--host=i686-w64-mingw32 CC=i686-w64-mingw32-gcc-posix "CFLAGS=-O2 -DNDEBUG")
    else
        platform=(CC=clang-14 "CFLAGS=$fuzz_flags" "LDFLAGS=-fsanitize=address,undefined")
    fi
    mkdir -p "$build"
    (cd "$build" && PKG_CONFIG_LIBDIR="$prefix/lib/pkgconfig" "$src/configure" "${platform[@]}" \
        --prefix="$prefix" --libdir="$prefix/lib" --enable-static --disable-shared "$@") \
        >"$build.log" 2>&1 || { tail -40 "$build.log" >&2; exit 1; }
    make -C "$build" -j "$jobs" install >>"$build.log" 2>&1 || { tail -40 "$build.log" >&2; exit 1; }
}

if [ $mode = cross ]; then
    log "googletest ${version[googletest]}"
    src=$(fetch googletest)
    cmake_build "$src" build-googletest -DBUILD_GMOCK=ON -DINSTALL_GTEST=ON -Dgtest_disable_pthreads=OFF

    log "freetype ${version[freetype]}"
    src=$(fetch freetype)
    cmake_build "$src" build-freetype \
        -DFT_DISABLE_ZLIB=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON \
        -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON
fi

log "libogg ${version[libogg]}"
src=$(fetch libogg)
cmake_build "$src" build-libogg -DINSTALL_DOCS=OFF -DBUILD_TESTING=OFF

log "libvorbis ${version[libvorbis]}"
src=$(fetch libvorbis)
cmake_build "$src" build-libvorbis -DBUILD_TESTING=OFF

# The portable decoder (no assembly): the one the fuzz targets run is the one
# the plug-in runs. No network, no output modules, no programs.
log "mpg123 ${version[mpg123]}"
src=$(fetch mpg123)
cmake_build "$src/ports/cmake" build-mpg123 -DBUILD_LIBOUT123=OFF -DBUILD_PROGRAMS=OFF \
    -DNETWORK=OFF -DHAVE_ARCH_IS_X64=OFF -DHAVE_ARCH_IS_X86=OFF -DHAVE_ARCH_IS_ARM64=OFF \
    -DHAVE_ARCH_IS_ARM32=OFF

# Plain C everywhere (no assembly, no intrinsics chosen at run time): the
# decoder the fuzz targets run is the one the plug-in runs. Ogg FLAC too, for
# ".oga" files.
log "flac ${version[flac]}"
src=$(fetch flac)
cmake_build "$src" build-flac -DBUILD_CXXLIBS=OFF -DBUILD_PROGRAMS=OFF -DBUILD_EXAMPLES=OFF \
    -DBUILD_TESTING=OFF -DBUILD_DOCS=OFF -DINSTALL_MANPAGES=OFF -DWITH_OGG=ON -DWITH_ASM=OFF \
    -DENABLE_MULTITHREADING=OFF -DWITH_STACK_PROTECTOR=OFF -DWITH_FORTIFY_SOURCE=OFF

log "opus ${version[opus]}"
src=$(fetch opus)
cmake_build "$src" build-opus -DOPUS_BUILD_TESTING=OFF -DOPUS_BUILD_PROGRAMS=OFF \
    -DOPUS_DISABLE_INTRINSICS=ON -DOPUS_STACK_PROTECTOR=OFF -DOPUS_FORTIFY_SOURCE=OFF

# No network streams (they would need OpenSSL), no examples.
log "opusfile ${version[opusfile]}"
src=$(fetch opusfile)
configure_build "$src" build-opusfile --disable-http --disable-examples --disable-doc

log "SDL2 ${version[libsdl2]}"
src=$(fetch libsdl2)
sdl_platform=()
if [ $mode = fuzz ]; then
    # No device and no window: the fuzz targets mix into memory.
    sdl_platform=(-DSDL_VIDEO=OFF -DSDL_X11=OFF -DSDL_WAYLAND=OFF -DSDL_KMSDRM=OFF
                  -DSDL_ALSA=OFF -DSDL_PULSEAUDIO=OFF -DSDL_PIPEWIRE=OFF -DSDL_JACK=OFF
                  -DSDL_SNDIO=OFF -DSDL_OSS=OFF -DSDL_LIBSAMPLERATE=OFF -DSDL_DBUS=OFF
                  -DSDL_IBUS=OFF -DSDL_LIBUDEV=OFF -DSDL_DUMMYAUDIO=ON)
fi
cmake_build "$src" build-sdl2 -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF \
    -DSDL_RENDER=OFF -DSDL_JOYSTICK=OFF -DSDL_HAPTIC=OFF -DSDL_HIDAPI=OFF \
    -DSDL_SENSOR=OFF -DSDL_OPENGL=OFF -DSDL_OPENGLES=OFF -DSDL_VULKAN=OFF "${sdl_platform[@]}"

log "SDL2_mixer ${version[libsdl2-mixer]}"
src=$(fetch libsdl2-mixer)
cmake_build "$src" build-sdl2-mixer -DSDL2MIXER_VENDORED=OFF \
    -DSDL2MIXER_DEPS_SHARED=OFF -DSDL2MIXER_SAMPLES=OFF -DSDL2MIXER_CMD=OFF \
    -DSDL2MIXER_WAVE=ON -DSDL2MIXER_MP3=ON -DSDL2MIXER_MP3_MINIMP3=OFF -DSDL2MIXER_MP3_MPG123=ON \
    -DSDL2MIXER_VORBIS=VORBISFILE -DSDL2MIXER_FLAC=ON -DSDL2MIXER_FLAC_LIBFLAC=ON \
    -DSDL2MIXER_FLAC_DRFLAC=OFF -DSDL2MIXER_OPUS=ON -DSDL2MIXER_MOD=OFF \
    -DSDL2MIXER_MIDI=OFF -DSDL2MIXER_WAVPACK=OFF -DSDL2MIXER_GME=OFF

if [ $mode = cross ]; then
    # Dear ImGui has no build of its own: its sources are compiled by our project.
    log "Dear ImGui ${version[imgui]} (sources)"
    src=$(fetch imgui)
    rm -rf "$prefix/imgui"
    cp -r "$src" "$prefix/imgui"
fi

for p in "${packages[@]}"; do echo "$p ${version[$p]}"; done | sort > "$prefix/versions.txt"
touch "$prefix/.complete"
cd "$cache/deps"
rm -rf "$work"
log "done"
echo "$prefix"
