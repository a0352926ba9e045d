#!/usr/bin/env bash
# Builds the release a player downloads, into build/:
#   zyn-<version>-x86.zip          zyn.x86.asi (stripped), README.txt,
#                                  LICENSE.txt, THIRD-PARTY-NOTICES.txt
#   zyn-<version>-x86-symbols.zip  zyn.x86.asi.debug, the debug information
#                                  the plug-in's debug link names
# <version> comes from git describe (see cmake/version.cmake).
#   tools/package.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${ZYN_BUILD_DIR:-$root/build}

"$root/tools/build.sh" "$build" zyn_plugin
deps=$(sed -n 's/^ZYN_DEPS_DIR:PATH=//p' "$build/CMakeCache.txt")
exec "$root/tools/release_zips.sh" "$build" "$deps" "$build"
