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

# How this machine runs 32-bit programs: natively where the kernel runs i386
# code itself, through qemu's user-mode emulator where it cannot.
# ZYN_I386=native or ZYN_I386=qemu forces the choice.
way=${ZYN_I386:-}
case "$way" in
    ""|native|qemu) ;;
    *) echo "ZYN_I386 is '$way': give native or qemu" >&2; exit 1 ;;
esac
binfmt=/proc/sys/fs/binfmt_misc
if [ ! -e "$binfmt/register" ]; then
    log "mounting binfmt_misc"
    mount -t binfmt_misc binfmt_misc "$binfmt"
fi
entry=$binfmt/zyn-qemu-i386
# Debian's own names for the same emulator: they would take i386 programs too.
i386_entries=("$entry" "$binfmt/qemu-i386" "$binfmt/qemu-i386-static")

# Whether the kernel itself runs a small static i386 program: it must start
# as itself (its /proc entry names no interpreter, which a binfmt_misc entry
# would be) and end with the status it gives.
kernel_runs_i386() {
    local dir answer=1 exe="" started=""
    dir=$(mktemp -d)
    cat > "$dir/probe.s" <<'ASM'
        .globl _start
_start: movl $4, %eax           # write(1, "r", 1): it runs
        movl $1, %ebx
        movl $ready, %ecx
        movl $1, %edx
        int $0x80
        movl $3, %eax           # read(0, byte, 1): until it is told to end
        movl $0, %ebx
        movl $byte, %ecx
        movl $1, %edx
        int $0x80
        movl $1, %eax           # exit(42)
        movl $42, %ebx
        int $0x80
        .data
ready:  .ascii "r"
byte:   .byte 0
ASM
    if as --32 -o "$dir/probe.o" "$dir/probe.s" && ld -m elf_i386 -static -o "$dir/probe" "$dir/probe.o"; then
        coproc probe { exec "$dir/probe" 2>/dev/null; }
        local pid=$probe_PID
        local status=0
        read -r -t 10 -n 1 started <&"${probe[0]}" || true
        if [ "$started" = r ]; then
            exe=$(readlink "/proc/$pid/exe" 2>/dev/null || true)
            echo >&"${probe[1]}" 2>/dev/null || true
        else
            kill "$pid" 2>/dev/null || true
        fi
        wait "$pid" 2>/dev/null || status=$?
        [ $status = 42 ] && [ "$exe" = "$dir/probe" ] && answer=0
    fi
    rm -rf "$dir"
    return $answer
}

# The probe runs with every emulator entry switched off for the moment.
switched_off=()
for e in "${i386_entries[@]}"; do
    if [ -e "$e" ] && head -n1 "$e" | grep -qx enabled; then
        echo 0 > "$e"
        switched_off+=("$e")
    fi
done
kernel_runs_i386 && kernel_native=1 || kernel_native=0
for e in "${switched_off[@]}"; do
    [ -e "$e" ] && echo 1 > "$e"
done
if [ -z "$way" ]; then
    [ $kernel_native = 1 ] && way=native || way=qemu
elif [ "$way" = native ] && [ $kernel_native = 0 ]; then
    echo "ZYN_I386=native, but this kernel does not run i386 programs itself" >&2
    exit 1
fi
stamp=/var/lib/zyn-binfmt.stamp

if [ "$way" = native ]; then
    for e in "${i386_entries[@]}"; do
        if [ -e "$e" ]; then
            log "removing the emulator's entry $(basename "$e")"
            echo -1 > "$e"
        fi
    done
    rm -f "$stamp"
    if [ -n "${ZYN_I386:-}" ]; then
        log "32-bit programs run natively (ZYN_I386=native)"
    else
        log "32-bit programs run natively: the kernel runs i386 programs itself"
    fi
else
    # qemu from backports: the stable release's emulator makes every Wine start take minutes.
    qemu_version=$(dpkg-query -W -f='${Version}' qemu-user-static 2>/dev/null || true)
    case "$qemu_version" in
        1:[1-9][0-9].*) ;;
        *)
            log "installing qemu-user-static from $codename-backports"
            DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends -t "$codename-backports" qemu-user-static
            ;;
    esac
    # Our entry for i386 ELF programs, pinned to the interpreter with F.
    interp=/usr/bin/qemu-i386-static
    interp_id="$(stat -L -c '%i %Y %s' "$interp")"
    if [ ! -e "$entry" ] || [ "$(cat "$stamp" 2>/dev/null)" != "$interp_id" ]; then
        for e in "${i386_entries[@]}"; do
            [ -e "$e" ] && echo -1 > "$e"
        done
        log "registering $interp for i386 ELF programs"
        printf '%s' ':zyn-qemu-i386:M::\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00:\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff:/usr/bin/qemu-i386-static:F' > "$binfmt/register"
        echo "$interp_id" > "$stamp"
    fi
    head -n1 "$entry" | grep -qx enabled || echo 1 > "$entry"
    if [ -n "${ZYN_I386:-}" ]; then
        log "32-bit programs run through $interp (ZYN_I386=qemu)"
    else
        log "32-bit programs run through $interp: the kernel does not run i386 programs itself"
    fi
fi

log "machine ready"
