#!/usr/bin/env bash
# Builds the plug-in and loads it into a Windows process under Wine, in a game
# folder of its own, then prints what the plug-in did.
#   tools/demo.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build

"$root/tools/build.sh" "$build"

. "$root/tools/wine-env.sh"
zyn_wine_up
game=$(mktemp -d)
trap 'rm -rf "$game"' EXIT
cp "$build/zyn.x86.asi" "$game/"
: > "$game/SPEED2.exe"
(cd "$game" && "$root/tools/wine-run" "$build/tests/startup/plugin_probe.exe" \
    "zyn.x86.asi" "report.txt")
echo "--- what the plug-in did in $game:"
cat "$game/report.txt"
