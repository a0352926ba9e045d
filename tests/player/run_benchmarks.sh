#!/usr/bin/env bash
# Runs the player's benchmarks under Wine and prints their figures.
#   tests/player/run_benchmarks.sh <build folder> [seconds of audio, default 60]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "$1" && pwd)
seconds=${2:-60}
bin=$build/tests/player
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export ZYN_TIMEOUT=$((seconds * 20 + 120))

echo "== shuffle_order"
"$here/../../tools/wine-run" "$bin/shuffle_benchmark.exe"

echo "== player thread"
mkdir -p "$scratch/music"
"$here/../../tools/wine-run" "$bin/player_thread_benchmark.exe" "Z:$scratch/music" "$seconds"

echo "== decoding and playing ${seconds} s of each format"
ZYN_TONE_SECONDS=$seconds "$here/make_test_audio.sh" "$scratch/audio" >/dev/null
files=()
for f in wav_s16_44100_stereo.wav aif_s16_44100_stereo.aif mp1_44100_stereo.mp1 \
         mp2_48000_stereo.mp2 mp3_44100_stereo.mp3 ogg_44100_stereo.ogg; do
    files+=("Z:$scratch/audio/$f")
done
"$here/../../tools/wine-run" "$bin/playback_benchmark.exe" "${files[@]}"
