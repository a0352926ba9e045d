#!/usr/bin/env bash
# Builds the plug-in and plays a short session in the demo host under Wine: a
# game folder with a small music library, the intro movie, the menu, the
# control window (F11), a race. Leaves the screenshots, the host's report and
# the captured sound in a folder it prints.
#   tools/demo.sh [output folder]      default: build/demo-session
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build
out=${1:-$build/demo-session}

"$root/tools/build.sh" "$build" zyn_plugin zyn_demo_host

rm -rf "$out"
mkdir -p "$out/Music/Live"
cp "$build/zyn_demo_host.exe" "$build/zyn.x86.asi" "$out/"
: > "$out/SPEED2.exe"

# A few seconds of a tone per file, one pitch per file, every format the
# plug-in plays.
music=$out/Music
tone() { sox -q -n -r 44100 -c 2 -b 16 -e signed "$1" synth "$2" sine "$3" vol 0.4; }
tone "$music/Sine Band - Low Hum.wav" 6 220
tone "$music/Sine Band - High Note.aif" 6 660
tone "$out/layer1.wav" 6 330
mp2enc -v 0 -l 1 -r 44100 -o "$music/Old Formats - Layer One.mp1" < "$out/layer1.wav"
rm "$out/layer1.wav"
ffmpeg -v error -f lavfi -i "sine=frequency=440:duration=6" -c:a mp2 "$music/Old Formats - Layer Two.mp2"
ffmpeg -v error -f lavfi -i "sine=frequency=550:duration=6" -c:a libmp3lame "$music/Live/Test Tones - A Bit Higher.mp3"
ffmpeg -v error -f lavfi -i "sine=frequency=880:duration=6" -c:a libvorbis "$music/Live/Test Tones - High A.ogg"

cat > "$out/scenario.txt" <<'SCRIPT'
# The intro movie holds the music; the menu lets it play.
package LS_EAlogo.fng
wait 30 frames
package FrontEnd.fng
flow 3
wait 2000 ms
screenshot menu.png
# The control window, its Actions menu open.
press F11
wait 10 frames
click 36 10
wait 10 frames
screenshot control-window.png
# Skip to the next track.
click 29 77
wait 500 ms
screenshot after-skip.png
press F11
# A race.
flow 6
package InGame.fng
wait 2000 ms
screenshot race.png
SCRIPT

. "$root/tools/wine-env.sh"
zyn_wine_up
(cd "$out" && ZYN_AUDIO_CAPTURE="$out/audio.raw" "$root/tools/wine-run" zyn_demo_host.exe \
    --script scenario.txt --report report.txt)

echo "--- the plug-in's log:"
awk -F'\t' '$1 == "console" { print "  " $2 }' "$out/report.txt"
echo "--- packages the game loaded and banner calls:"
awk -F'\t' '$1 == "call" { $1 = ""; print " " $0 }' "$out/report.txt"
echo "--- message boxes:"
awk -F'\t' '$1 == "messagebox" { print "  " $2 ": " $3 }' "$out/report.txt"
if [ -s "$out/audio.raw" ]; then
    echo "--- sound captured (44.1 kHz stereo 16-bit):"
    sox -t raw -r 44100 -e signed -b 16 -c 2 "$out/audio.raw" -n stat 2>&1 |
        grep -E 'Length|RMS +amplitude|Rough +frequency' | sed 's/^/  /'
else
    echo "--- no sound was played"
fi
echo "--- screenshots, report and sound are in $out"
