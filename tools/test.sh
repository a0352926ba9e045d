#!/usr/bin/env bash
# Builds everything and runs every test: the native sanitizer and fuzz tests
# (tools/fuzz.sh, in build/fuzz), then the Windows tests under Wine.
#   tools/test.sh [ctest arguments]      given to both ctest runs
#   ZYN_TEST_JOBS  how many Windows tests run at once (3 natively, 2 emulated)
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
# Natively a scenario spends most of its time waiting for its sound to play
# in real time: three at once keep two cores busy. Through the emulator the
# processor is what they wait for: two.
jobs=${ZYN_TEST_JOBS:-$([ "$(zyn_i386_way)" = native ] && echo 3 || echo 2)}
ctest --output-on-failure -j "$jobs" "$@" || status=$?
if [ $fuzz_status != 0 ]; then
    echo "the native fuzz tests failed (see above; tools/fuzz.sh runs them alone)" >&2
    exit $fuzz_status
fi
exit $status
