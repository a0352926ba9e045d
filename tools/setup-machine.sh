#!/usr/bin/env bash
# Installs what the build and the tests need on a fresh Debian machine, as root.
# Idempotent: a second run only checks and re-registers what changed.
set -euo pipefail

log() { printf '[setup] %s\n' "$*"; }

if [ "$(id -u)" != 0 ]; then
    echo "setup-machine.sh must run as root" >&2
    exit 1
fi

codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-bookworm}")
next_release=trixie
main_sources=/etc/apt/sources.list.d/debian.sources
extra_sources=/etc/apt/sources.list.d/zyn-extra.sources
next_sources=/etc/apt/sources.list.d/zyn-next.sources

# Apt entries derived from the machine's own Debian entries, so that no mirror
# is named here. Prints them for the entries of the file given.
#   derive_entries <sources file> <awk program over uris, suites, comps, signed>
derive_entries() {
    awk -v codename="$codename" -v next_release="$next_release" '
        function entry(types, suite) {
            printf "Types: %s\nURIs: %s\nSuites: %s\nComponents: %s\n", types, uris, suite, comps
            if (signed != "") printf "Signed-By: %s\n", signed
            printf "\n"
        }
        function release() { return (" " suites " ") ~ (" " codename " ") }
        function flush() {
            if (uris != "") derive()
            uris = ""; suites = ""; comps = ""; signed = ""
        }
        /^[[:space:]]*$/ { flush(); next }
        /^URIs:/       { uris = $2 }
        /^Suites:/     { $1 = ""; suites = substr($0, 2) }
        /^Components:/ { $1 = ""; comps = substr($0, 2) }
        /^Signed-By:/  { signed = $2 }
        END { flush() }
        '"$2" "$1"
}

# Writes a sources file when its derived content changed; true when it did.
write_sources() {  # file, awk function derive()
    [ -f "$main_sources" ] || { echo "no $main_sources to derive entries from" >&2; exit 1; }
    local tmp
    tmp=$(mktemp)
    derive_entries "$main_sources" "$2" > "$tmp"
    chmod 644 "$tmp"
    if ! cmp -s "$tmp" "$1" 2>/dev/null; then
        mv "$tmp" "$1"
        return 0
    fi
    rm -f "$tmp"
    return 1
}

# Source entries of every suite, and the backports suite.
write_extra_sources() {
    write_sources "$extra_sources" '
        function derive() {
            entry("deb-src", suites)
            if (!backports_done && release()) { entry("deb deb-src", codename "-backports"); backports_done = 1 }
        }'
}

# The next release's sources only: the audio decoders are built from them.
write_next_sources() {
    write_sources "$next_sources" '
        function derive() {
            if (!next_done && release() && next_release != codename) { entry("deb-src", next_release); next_done = 1 }
        }'
}

need_update=0
if ! dpkg --print-foreign-architectures | grep -qx i386; then
    log "adding the i386 architecture"
    dpkg --add-architecture i386
    need_update=1
fi
if write_extra_sources; then
    log "wrote $extra_sources"
    need_update=1
fi
if write_next_sources; then
    log "wrote $next_sources"
    need_update=1
fi
if [ -z "$(ls /var/lib/apt/lists 2>/dev/null | grep -i backports)" ] ||
   { [ -s "$next_sources" ] && [ -z "$(ls /var/lib/apt/lists 2>/dev/null | grep "_${next_release}_.*Sources")" ]; }; then
    need_update=1
fi
if [ "$need_update" = 1 ]; then
    log "apt-get update"
    apt-get update -qq
fi

packages=(
    g++-mingw-w64-i686-posix binutils-mingw-w64-i686 mingw-w64-i686-dev
    cmake ninja-build dpkg-dev pkg-config
    wine wine32:i386 libwine:i386
    xvfb xauth x11-utils
    libgl1-mesa-dri:i386 libglx-mesa0:i386 libgl1:i386 libasound2:i386 libasound2-plugins:i386
    sox libsox-fmt-all ffmpeg mjpegtools
    fonts-noto-core fonts-noto-cjk locales
    python3
    clang-14 libclang-rt-14-dev llvm-14
)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    log "installing: ${missing[*]}"
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# Wine takes a program's ANSI code page from the locale: the scenarios of
# names in other languages start it in a Western and a Japanese one.
for locale_name in de_DE ja_JP; do
    if ! locale -a 2>/dev/null | grep -qx "$locale_name.utf8"; then
        log "generating the locale $locale_name.UTF-8"
        localedef -i "$locale_name" -f UTF-8 "$locale_name.UTF-8"
    fi
done

# qemu from backports: the stable release's emulator makes every Wine start take minutes.
qemu_version=$(dpkg-query -W -f='${Version}' qemu-user-static 2>/dev/null || true)
case "$qemu_version" in
    1:[1-9][0-9].*) ;;
    *)
        log "installing qemu-user-static from $codename-backports"
        DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends -t "$codename-backports" qemu-user-static
        ;;
esac

# binfmt_misc entry for i386 ELF programs, pinned to the interpreter with F.
binfmt=/proc/sys/fs/binfmt_misc
if [ ! -e "$binfmt/register" ]; then
    log "mounting binfmt_misc"
    mount -t binfmt_misc binfmt_misc "$binfmt"
fi
interp=/usr/bin/qemu-i386-static
stamp=/var/lib/zyn-binfmt.stamp
interp_id="$(stat -L -c '%i %Y %s' "$interp")"
entry="$binfmt/zyn-qemu-i386"
if [ ! -e "$entry" ] || [ "$(cat "$stamp" 2>/dev/null)" != "$interp_id" ]; then
    [ -e "$entry" ] && echo -1 > "$entry"
    for other in "$binfmt"/qemu-i386 "$binfmt"/qemu-i386-static; do
        [ -e "$other" ] && echo -1 > "$other"
    done
    log "registering $interp for i386 ELF programs"
    printf '%s' ':zyn-qemu-i386:M::\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00:\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff:/usr/bin/qemu-i386-static:F' > "$binfmt/register"
    echo "$interp_id" > "$stamp"
fi

log "machine ready"
