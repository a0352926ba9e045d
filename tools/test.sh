#!/usr/bin/env bash
# Builds everything and runs every test under Wine.
#   tools/test.sh [ctest arguments]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build

"$root/tools/build.sh" "$build"

. "$root/tools/wine-env.sh"
zyn_wine_up
trap 'wineserver -k 2>/dev/null || true' EXIT
cd "$build"
ctest --output-on-failure -j "${ZYN_TEST_JOBS:-2}" "$@"
