#!/usr/bin/env bash
# Makes the two release zips from a build: the stripped plug-in with the
# player's README, the licence and the third-party notices, and apart from it
# the plug-in's debug information. Prints the two zips' paths.
#   tools/release_zips.sh <build folder> <dependency prefix> <output folder>
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$1 deps=$2 out=$3
triple=i686-w64-mingw32
version=$(sed -n 's/^#define ZYN_VERSION_TEXT "\(.*\)"$/\1/p' "$build/generated/zyn_version.h")
[ -n "$version" ] || { echo "release_zips.sh: no version in $build/generated/zyn_version.h" >&2; exit 1; }

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
mkdir -p "$stage/zip" "$stage/symbols"
# The debug information goes apart; the DLL keeps only a link to it (its name
# and checksum), so that a debugger finds it beside a player's crash dump.
$triple-objcopy --only-keep-debug "$build/zyn.x86.asi" "$stage/symbols/zyn.x86.asi.debug"
$triple-objcopy --strip-all --add-gnu-debuglink="$stage/symbols/zyn.x86.asi.debug" \
    "$build/zyn.x86.asi" "$stage/zip/zyn.x86.asi"

# The player's part of the README: everything before "Building and testing",
# without the picture.
awk '/^## Building and testing/ { exit } !/^!\[/' "$root/README.md" > "$stage/zip/README.txt"
cp "$root/LICENSE" "$stage/zip/LICENSE.txt"
"$root/tools/third_party_notices.sh" "$deps" > "$stage/zip/THIRD-PARTY-NOTICES.txt"

zip_folder() {  # folder, zip file: the folder's files at the zip's top
    python3 - "$1" "$2" <<'PY'
import os, sys, zipfile
folder, out = sys.argv[1:]
with zipfile.ZipFile(out + ".tmp", "w", zipfile.ZIP_DEFLATED) as archive:
    for name in sorted(os.listdir(folder)):
        archive.write(os.path.join(folder, name), name)
os.replace(out + ".tmp", out)
PY
}
zip_folder "$stage/zip" "$out/zyn-$version-x86.zip"
zip_folder "$stage/symbols" "$out/zyn-$version-x86-symbols.zip"
echo "$out/zyn-$version-x86.zip"
echo "$out/zyn-$version-x86-symbols.zip"
