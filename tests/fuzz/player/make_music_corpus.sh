#!/usr/bin/env bash
# Makes the music fuzz targets' seed corpus: tiny real files of each kind the
# decoders take (sample formats, channel counts, rates, tags), a few KB each.
# Run by hand when the corpus should change; the files are kept in the tree.
#   make_music_corpus.sh [folder]      default: corpus/ beside this script
set -euo pipefail
out=${1:-$(cd "$(dirname "$0")" && pwd)/corpus}
wav=$out/music_wav mpeg=$out/music_mpeg ogg=$out/music_ogg flac=$out/music_flac opus=$out/music_opus
mkdir -p "$wav" "$mpeg" "$ogg" "$flac" "$opus"
s=0.06
tone() { echo "sine=frequency=440:sample_rate=$1:duration=$2"; }

# WAV and AIFF
sox -n -r 8000 -c 1 -b 8 -e unsigned-integer "$wav/u8_8000_mono.wav" synth $s sine 440 vol 0.5
sox -n -r 11025 -c 2 -b 16 -e signed-integer "$wav/s16_11025_stereo.wav" synth $s sine 440 vol 0.5
sox -n -r 8000 -c 1 -b 24 -e signed-integer "$wav/s24_8000_mono.wav" synth $s sine 440 vol 0.5
sox -n -r 8000 -c 1 -b 32 -e floating-point "$wav/f32_8000_mono.wav" synth $s sine 440 vol 0.5
sox -n -r 8000 -c 1 -b 64 -e floating-point "$wav/f64_8000_mono.wav" synth 0.03 sine 440 vol 0.5
sox -n -r 8000 -c 1 -e a-law "$wav/alaw_8000_mono.wav" synth $s sine 440 vol 0.5
sox -n -r 8000 -c 1 -e u-law "$wav/ulaw_8000_mono.wav" synth $s sine 440 vol 0.5
sox -n -r 8000 -c 2 -b 16 "$wav/extensible_8000.wav" synth $s sine 440 vol 0.5 channels 2
ffmpeg -loglevel error -y -f lavfi -i "$(tone 8000 $s)" -metadata title=Tone -metadata artist=Someone \
    -c:a pcm_s16le "$wav/list_info_8000.wav"
sox -n -r 8000 -c 1 -b 16 "$wav/s16_8000_mono.aif" synth $s sine 440 vol 0.5
sox -n -r 8000 -c 2 -b 8 "$wav/s8_8000_stereo.aif" synth $s sine 440 vol 0.5
sox -n -r 8000 -c 1 -b 16 -e signed-integer "$wav/sowt_8000.aifc" synth $s sine 440 vol 0.5
ffmpeg -loglevel error -y -f lavfi -i "$(tone 8000 $s)" -c:a pcm_s16le -write_id3v2 1 \
    -metadata title=Tone "$wav/id3_8000.aif"

# MPEG layers I to III, with ID3v1, ID3v2.3 and 2.4 tags and a Xing header
ffmpeg -loglevel error -y -f lavfi -i "$(tone 8000 0.1)" -c:a libmp3lame -b:a 8k "$mpeg/l3_8000_mono.mp3"
ffmpeg -loglevel error -y -f lavfi -i "$(tone 22050 0.1)" -ac 2 -c:a libmp3lame -b:a 32k \
    -id3v2_version 3 -metadata title=Tone -metadata artist=Someone "$mpeg/l3_22050_id3v23.mp3"
ffmpeg -loglevel error -y -f lavfi -i "$(tone 44100 0.05)" -c:a libmp3lame -q:a 9 \
    -id3v2_version 4 -metadata title=Tone "$mpeg/l3_44100_vbr_xing.mp3"
ffmpeg -loglevel error -y -f lavfi -i "$(tone 16000 0.1)" -c:a libmp3lame -b:a 8k -write_xing 0 \
    -id3v2_version 0 -write_id3v1 1 -metadata title=Tone "$mpeg/l3_16000_id3v1.mp3"
ffmpeg -loglevel error -y -f lavfi -i "$(tone 32000 0.05)" -c:a mp2 -b:a 32k "$mpeg/l2_32000_mono.mp2"
source=$(mktemp --suffix=.wav)
trap 'rm -f "$source"' EXIT
sox -n -r 44100 -c 2 -b 16 "$source" synth 0.03 sine 440 vol 0.5
mp2enc -v 0 -l 1 -b 128 -r 44100 -o "$mpeg/l1_44100_stereo.mp1" < "$source"

# Ogg Vorbis, one with loop tags
ffmpeg -loglevel error -y -f lavfi -i "$(tone 8000 0.1)" -c:a libvorbis -q:a 0 "$ogg/vorbis_8000_mono.ogg"
ffmpeg -loglevel error -y -f lavfi -i "$(tone 22050 0.05)" -ac 2 -c:a libvorbis -q:a 0 \
    -metadata title=Tone -metadata LOOPSTART=100 -metadata LOOPLENGTH=200 "$ogg/vorbis_22050_loop_tags.ogg"

# FLAC, native (sox: no padding block) and in Ogg, 16 and 24 bits, with
# Vorbis comments (names and loop tags), and three channels, which the
# decoder mixes down itself
sox -n -r 8000 -c 1 -b 16 "$flac/s16_8000_mono.flac" synth 0.1 sine 440 vol 0.5
sox -n -r 22050 -c 2 -b 16 --comment TITLE=Tone --add-comment ARTIST=Someone \
    --add-comment LOOPSTART=100 --add-comment LOOPLENGTH=200 "$flac/s16_22050_tags.flac" \
    synth 0.05 sine 440 vol 0.5
sox -n -r 8000 -c 1 -b 24 "$flac/s24_8000_mono.flac" synth 0.05 sine 440 vol 0.5
sox -n -r 8000 -c 3 -b 16 "$flac/s16_8000_3ch.flac" synth 0.05 sine 440 vol 0.5
ffmpeg -loglevel error -y -f lavfi -i "$(tone 8000 0.05)" -c:a flac -f ogg "$flac/ogg_flac_8000.oga"

# Opus (always 48 kHz inside), with tags, loop tags, and two links of
# different channel counts one after the other
ffmpeg -loglevel error -y -f lavfi -i "$(tone 48000 0.1)" -c:a libopus -b:a 6k "$opus/mono.opus"
ffmpeg -loglevel error -y -f lavfi -i "$(tone 48000 0.06)" -ac 2 -c:a libopus -b:a 12k -metadata title=Tone \
    -metadata artist=Someone -metadata LOOPSTART=960 -metadata LOOPLENGTH=1920 "$opus/stereo_tags.opus"
cat "$opus/mono.opus" "$opus/stereo_tags.opus" > "$opus/chained_mono_stereo.opus"
