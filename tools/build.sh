#!/usr/bin/env bash
# Sets up the machine, builds the dependencies (cached) and the project, or
# only the targets named.
#   tools/build.sh [build folder [target...]]     default: build, everything
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
targets=("${@:2}")

if [ "$(id -u)" = 0 ]; then
    "$root/tools/setup-machine.sh"
else
    sudo env ZYN_I386="${ZYN_I386:-}" "$root/tools/setup-machine.sh"
fi
deps=$("$root/tools/build-deps.sh" | tail -n1)

cmake -S "$root" -B "$build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-i686-mingw.cmake" \
    -DZYN_DEPS_DIR="$deps" >/dev/null
cmake --build "$build" -j "${ZYN_JOBS:-$(nproc)}" ${targets[@]:+--target "${targets[@]}"}
