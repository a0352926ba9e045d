#!/usr/bin/env bash
# Prints THIRD-PARTY-NOTICES.txt: the licence texts of every component linked
# into the plug-in, as the Debian source packages we build from give them
# (tools/build-deps.sh keeps them in the dependency prefix) and, for the
# compiler's runtime, as the installed mingw-w64 packages give them.
#   tools/third_party_notices.sh <dependency prefix>
set -euo pipefail
deps=$1

# Title | where its texts are: a package of the dependency prefix, or an
# installed package's copyright file.
components=(
    "Dear ImGui|deps:imgui"
    "FreeType|deps:freetype"
    "SDL2|deps:libsdl2"
    "SDL2_mixer|deps:libsdl2-mixer"
    "mpg123 (libmpg123)|deps:mpg123"
    "libvorbis (libvorbis, libvorbisfile)|deps:libvorbis"
    "libFLAC|deps:flac"
    "Opus (libopus)|deps:opus"
    "opusfile|deps:opusfile"
    "libogg|deps:libogg"
    "mingw-w64 runtime and winpthreads|doc:mingw-w64-i686-dev"
    "GCC runtime libraries (libgcc, libstdc++)|doc:gcc-mingw-w64-base"
)

rule() { printf '%s\n' "================================================================================"; }

cat <<'TEXT'
ZYN includes the following components, linked into zyn.x86.asi. Their
licences follow, each as its Debian source package gives it.

Portions of this software are copyright (c) The FreeType Project
(www.freetype.org). All rights reserved.

libmpg123 is licensed under the GNU Lesser General Public License 2.1 and is
linked statically. ZYN's complete source, with the scripts that build it from
the same Debian source packages, is available under the MIT licence, so you
can rebuild zyn.x86.asi with a modified libmpg123; the version used is named
below.

TEXT
for component in "${components[@]}"; do
    printf -- '- %s\n' "${component%%|*}"
done

for component in "${components[@]}"; do
    title=${component%%|*}
    where=${component#*|}
    echo
    rule
    echo "$title"
    case $where in
    deps:*)
        package=${where#deps:}
        awk -v p="$package" '$1 == p { print "Debian source package " p " " $2 }' "$deps/versions.txt"
        folder=$deps/licences/$package
        [ -d "$folder" ] || { echo "third_party_notices.sh: no licences of $package in $deps" >&2; exit 1; }
        for file in "$folder"/*; do
            rule
            echo "${file##*/}"
            echo
            cat "$file"
        done
        ;;
    doc:*)
        package=${where#doc:}
        echo "Debian package $package $(dpkg-query -W -f='${Version}' "$package")"
        rule
        cat "/usr/share/doc/$package/copyright"
        ;;
    esac
done
