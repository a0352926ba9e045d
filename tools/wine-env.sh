# Sourced by the scripts that run Windows programs: one Wine prefix in the
# cache, one Xvfb display, one persistent wineserver, ALSA that discards or
# captures what a program plays.
#   zyn_wine_up    starts whatever is not running yet (idempotent)
#   zyn_wine_down  stops the wineserver and Xvfb
# Two checkouts that test at once each take a world of their own (Wine keeps
# one cursor per wineserver, which the mouse scenarios move):
#   ZYN_WINEPREFIX=~/.cache/zyn/wineprefix-b ZYN_RUN_DIR=~/.cache/zyn/run-b tools/test.sh

ZYN_CACHE=${ZYN_CACHE:-$HOME/.cache/zyn}
export WINEPREFIX=${ZYN_WINEPREFIX:-$ZYN_CACHE/wineprefix}
export WINEARCH=win32
export WINEDEBUG=${WINEDEBUG:--all}
# No debugger on a crash (it would hang), no Mono or Gecko installers. An
# XInput DLL beside a program is taken before Wine's own, as Windows takes a
# game's: the tests' stand-in pad is one (demo/stand_in_xinput.cpp).
zyn_xinput=xinput1_1,xinput1_2,xinput1_3,xinput1_4,xinput9_1_0=n,b
export WINEDLLOVERRIDES="winedbg.exe=d;mscoree=d;mshtml=d;$zyn_xinput${ZYN_EXTRA_DLLOVERRIDES:+;$ZYN_EXTRA_DLLOVERRIDES}"
zyn_run_dir=${ZYN_RUN_DIR:-$ZYN_CACHE/run}
zyn_alsa_conf=$zyn_run_dir/alsa.conf
# Our file is read after the system's, so its default device wins. The capture
# file comes from ZYN_AUDIO_CAPTURE; without it the sound is thrown away.
export ALSA_CONFIG_PATH=/usr/share/alsa/alsa.conf:$zyn_alsa_conf

zyn_log() { printf '[wine-env] %s\n' "$*" >&2; }

# How 32-bit programs run here, as tools/setup-machine.sh chose: "qemu" while
# its emulator entry is on, else "native".
zyn_i386_way() {
    head -n1 /proc/sys/fs/binfmt_misc/zyn-qemu-i386 2>/dev/null | grep -qx enabled && echo qemu || echo native
}

# Whether this prefix's wineserver runs: it works in a folder named after the
# prefix's device and inode (below /tmp/.wine-UID, or a folder of its own).
# A server started the other way (emulated before the set-up chose native, or
# native before ZYN_I386=qemu) is stopped: every program would run its way.
zyn_wineserver_running() {
    [ -d "$WINEPREFIX" ] || return 1
    local name pid emulated
    name=server-$(stat -c '%d %i' "$WINEPREFIX" | awk '{ printf "%x-%x", $1, $2 }')
    for pid in $(pgrep -f wineserver); do
        [ "$(basename "$(readlink "/proc/$pid/cwd" 2>/dev/null)")" = "$name" ] || continue
        case "$(readlink "/proc/$pid/exe" 2>/dev/null)" in
            *qemu*) emulated=qemu ;;
            *) emulated=native ;;
        esac
        [ "$emulated" = "$(zyn_i386_way)" ] && return 0
        zyn_log "stopping a wineserver that runs the other way ($emulated)"
        wineserver -k 2>/dev/null || kill "$pid" 2>/dev/null
        return 1
    done
    return 1
}

# Every program's default device: 44.1 kHz stereo signed 16-bit PCM, each
# stream piped to tools/capture-stream, which keeps it in a file of its own
# when ZYN_AUDIO_CAPTURE names one and plays it out in real time.
zyn_write_alsa_conf() {
    mkdir -p "$zyn_run_dir"
    local tools
    tools=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
    cat > "$zyn_alsa_conf.tmp" <<ALSA
pcm.!default {
    type plug
    slave {
        pcm "zyn_capture"
        format S16_LE
        rate 44100
        channels 2
    }
}
pcm.zyn_capture {
    type file
    slave.pcm "null"
    format "raw"
    file "|exec '$tools/capture-stream'"
}
ctl.!default {
    type hw
    card 0
}
ALSA
    if cmp -s "$zyn_alsa_conf.tmp" "$zyn_alsa_conf"; then
        rm -f "$zyn_alsa_conf.tmp"
    else
        mv "$zyn_alsa_conf.tmp" "$zyn_alsa_conf"
    fi
}

zyn_xvfb_alive() {
    local pid
    pid=$(cat "$zyn_run_dir/xvfb.pid" 2>/dev/null) || return 1
    kill -0 "$pid" 2>/dev/null && [ -e "/tmp/.X11-unix/X$(cat "$zyn_run_dir/display" 2>/dev/null)" ]
}

zyn_start_xvfb() {
    mkdir -p "$zyn_run_dir"
    if zyn_xvfb_alive; then
        export DISPLAY=":$(cat "$zyn_run_dir/display")"
        return 0
    fi
    local n=${ZYN_DISPLAY_START:-91}
    while [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ]; do n=$((n + 1)); done
    Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >"$zyn_run_dir/xvfb.log" 2>&1 &
    echo $! > "$zyn_run_dir/xvfb.pid"
    for _ in $(seq 100); do
        [ -e "/tmp/.X11-unix/X$n" ] && break
        sleep 0.1
    done
    [ -e "/tmp/.X11-unix/X$n" ] || { zyn_log "Xvfb did not start"; cat "$zyn_run_dir/xvfb.log" >&2; return 1; }
    echo "$n" > "$zyn_run_dir/display"
    export DISPLAY=":$n"
    # A wineserver that knew another display must not be reused.
    wineserver -k 2>/dev/null || true
}

zyn_init_prefix() {
    [ -f "$WINEPREFIX/.zyn-ready" ] && return 0
    zyn_log "creating the Wine prefix in $WINEPREFIX (about 20 s)"
    rm -rf "$WINEPREFIX"
    mkdir -p "$(dirname "$WINEPREFIX")"
    wineboot -i >"$zyn_run_dir/wineboot.log" 2>&1 || { cat "$zyn_run_dir/wineboot.log" >&2; return 1; }
    wineserver -w
    # Without a window manager every new top-level window would wait 2 s.
    wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
    wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1
    wineserver -w
    touch "$WINEPREFIX/.zyn-ready"
}

zyn_wine_up() {
    mkdir -p "$zyn_run_dir"
    zyn_write_alsa_conf
    zyn_start_xvfb || return 1
    zyn_init_prefix || return 1
    # Keeps one wineserver for the whole run: a start then takes well under a
    # second. Wine's resident processes start here, detached from our output:
    # started by a test program, they would hold its pipe open until the end.
    if ! zyn_wineserver_running; then
        wineserver -p </dev/null >/dev/null 2>&1
        wine cmd.exe /c exit 0 </dev/null >/dev/null 2>&1 || true
    fi
}

zyn_wine_down() {
    wineserver -k 2>/dev/null || true
    if zyn_xvfb_alive; then
        kill "$(cat "$zyn_run_dir/xvfb.pid")" 2>/dev/null || true
    fi
    rm -f "$zyn_run_dir/xvfb.pid"
}

if zyn_xvfb_alive; then
    export DISPLAY=":$(cat "$zyn_run_dir/display")"
fi
