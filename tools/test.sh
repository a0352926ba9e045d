#!/usr/bin/env bash
# Builds everything and runs every test: the native sanitizer and fuzz tests
# (tools/fuzz.sh, in build/fuzz), then the Windows tests under Wine.
#   tools/test.sh [ctest arguments]      given to both ctest runs
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${ZYN_BUILD_DIR:-$root/build}

"$root/tools/build.sh" "$build"

fuzz_status=0
ZYN_FUZZ_BUILD_DIR=${ZYN_FUZZ_BUILD_DIR:-$build/fuzz} "$root/tools/fuzz.sh" "$@" || fuzz_status=$?

. "$root/tools/wine-env.sh"
# A wineserver this run starts ends with it; one already running is shared.
zyn_wineserver_running && own_server=0 || own_server=1
zyn_wine_up
[ $own_server = 0 ] || trap 'wineserver -k 2>/dev/null || true' EXIT
cd "$build"
status=0
ctest --output-on-failure -j "${ZYN_TEST_JOBS:-2}" "$@" || status=$?
if [ $fuzz_status != 0 ]; then
    echo "the native fuzz tests failed (see above; tools/fuzz.sh runs them alone)" >&2
    exit $fuzz_status
fi
exit $status
