#!/usr/bin/env bash
# Builds everything and runs every test under Wine.
#   tools/test.sh [ctest arguments]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${ZYN_BUILD_DIR:-$root/build}

"$root/tools/build.sh" "$build"

. "$root/tools/wine-env.sh"
# A wineserver this run starts ends with it; one already running is shared.
pgrep -f "wineserver.*-p" >/dev/null 2>&1 && own_server=0 || own_server=1
zyn_wine_up
[ $own_server = 0 ] || trap 'wineserver -k 2>/dev/null || true' EXIT
cd "$build"
ctest --output-on-failure -j "${ZYN_TEST_JOBS:-2}" "$@"
