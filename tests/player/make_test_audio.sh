#!/usr/bin/env bash
# Writes the tone files the player's tests play into a folder, with a manifest
# line "file frequency seconds" for each: every extension the player accepts,
# and WAV and AIFF at several rates, sample sizes and channel counts.
#   make_test_audio.sh <folder>
set -euo pipefail
out=$1
mkdir -p "$out"
cd "$out"
seconds=${ZYN_TONE_SECONDS:-1.2}
manifest=manifest.tmp
: > "$manifest"

tone() {  # file rate channels sox-encoding-args... ; frequency from $freq
    local file=$1 rate=$2 channels=$3; shift 3
    sox -n -r "$rate" -c "$channels" "$@" "$file" synth "$seconds" sine "$freq" vol 0.5
    echo "$file $freq $seconds" >> "$manifest"
}
encoded() {  # file frequency rate channels ffmpeg-args...
    local file=$1 rate=$2 channels=$3; shift 3
    sox -n -r "$rate" -c "$channels" -b 16 source.wav synth "$seconds" sine "$freq" vol 0.5
    ffmpeg -loglevel error -y -i source.wav "$@" "$file"
    rm -f source.wav
    echo "$file $freq $seconds" >> "$manifest"
}

freq=440 tone wav_s16_44100_stereo.wav 44100 2 -b 16 -e signed-integer
freq=330 tone wav_u8_22050_mono.wav 22050 1 -b 8 -e unsigned-integer
freq=494 tone wav_s24_48000_stereo.wav 48000 2 -b 24 -e signed-integer
freq=523 tone wav_f32_32000_mono.wav 32000 1 -b 32 -e floating-point
freq=587 tone aif_s16_44100_stereo.aif 44100 2 -b 16 -e signed-integer
# A sampler chunk whose one loop spans the sound and repeats for ever: played
# once all the same.
freq=622 tone wav_loop_forever.wav 22050 1 -b 16 -e signed-integer
python3 - wav_loop_forever.wav <<'PY'
import struct, sys
path = sys.argv[1]
wav = bytearray(open(path, "rb").read())
frames = struct.unpack("<I", wav[wav.index(b"data") + 4:][:4])[0] // 2
smpl = struct.pack("<9I", 0, 0, 45351, 60, 0, 0, 0, 1, 0) + struct.pack("<6I", 0, 0, 0, frames - 1, 0, 0)
wav += b"smpl" + struct.pack("<I", len(smpl)) + smpl
wav[4:8] = struct.pack("<I", len(wav) - 8)
open(path, "wb").write(wav)
PY
freq=659 tone aif_s8_22050_mono.aif 22050 1 -b 8 -e signed-integer
freq=698 encoded mp3_44100_stereo.mp3 44100 2 -codec:a libmp3lame -b:a 128k
freq=740 encoded mp3_22050_mono.mp3 22050 1 -codec:a libmp3lame -b:a 64k
freq=784 encoded mp2_48000_stereo.mp2 48000 2 -codec:a mp2 -b:a 192k
freq=988 encoded ogg_44100_stereo.ogg 44100 2 -codec:a libvorbis -q:a 4
freq=1047 encoded ogg_22050_mono.ogg 22050 1 -codec:a libvorbis -q:a 4
freq=1175 encoded flac_44100_stereo.flac 44100 2 -codec:a flac
freq=1319 encoded flac_s24_96000_stereo.flac 96000 2 -codec:a flac -sample_fmt s32
freq=1397 encoded ogg_flac_48000_mono.oga 48000 1 -codec:a flac -f ogg
freq=1568 encoded opus_48000_stereo.opus 48000 2 -codec:a libopus -b:a 96k
freq=1760 encoded opus_from_22050_mono.opus 22050 1 -codec:a libopus -b:a 48k

# MPEG layer I: only mp2enc writes it.
freq=880
sox -n -r 44100 -c 2 -b 16 source.wav synth "$seconds" sine "$freq" vol 0.5
mp2enc -v 0 -l 1 -b 384 -r 44100 -o mp1_44100_stereo.mp1 < source.wav
rm -f source.wav
echo "mp1_44100_stereo.mp1 $freq $seconds" >> "$manifest"

# The same tags in each format that carries them, outside the manifest: ID3v2,
# Vorbis comments (Ogg Vorbis, FLAC, Opus) and RIFF INFO. The title has a
# letter outside ASCII.
sox -n -r 44100 -c 2 -b 16 tagged.wav synth "$seconds" sine 440 vol 0.5
title="Tagged Titl$(printf '\xc3\xa9')"
ffmpeg -loglevel error -y -i tagged.wav -metadata artist="Tag Band" -metadata title="$title" \
    -codec:a libmp3lame tagged.mp3
ffmpeg -loglevel error -y -i tagged.wav -metadata artist="Tag Band" -metadata title="$title" \
    -codec:a libvorbis tagged.ogg
ffmpeg -loglevel error -y -i tagged.wav -metadata artist="Tag Band" -metadata title="$title" \
    -codec:a flac tagged.flac
ffmpeg -loglevel error -y -i tagged.wav -metadata artist="Tag Band" -metadata title="$title" \
    -codec:a libopus tagged.opus
python3 - tagged.wav <<'PY'
import struct, sys
path = sys.argv[1]
wav = bytearray(open(path, "rb").read())
def field(name, text):
    data = text.encode() + b"\0"
    return name + struct.pack("<I", len(data)) + data + b"\0" * (len(data) % 2)
info = b"INFO" + field(b"IART", "Tag Band") + field(b"INAM", "Tagged Titl\u00e9")
wav += b"LIST" + struct.pack("<I", len(info)) + info
wav[4:8] = struct.pack("<I", len(wav) - 8)
open(path, "wb").write(wav)
PY

# MP3 files whose declared length is far shorter than what they hold, outside
# the manifest, mono at 22.05 kHz to decode fast: two files joined into one,
# the first with its own Info frame (15 s of 440 Hz, then 60 s of 660 Hz),
# and a variable-bitrate file without a Xing header whose first frames, loud,
# have a far higher bitrate than the quiet rest (3 s of noise, then 60 s of a
# quiet 440 Hz tone).
long() {  # file seconds sox-synth-args...
    local file=$1 length=$2; shift 2
    sox -n -r 22050 -c 1 -b 16 "$file" synth "$length" "$@"
}
long first.wav 15 sine 440 vol 0.5
long second.wav 60 sine 660 vol 0.5
ffmpeg -loglevel error -y -i first.wav -codec:a libmp3lame -b:a 64k first.mp3
ffmpeg -loglevel error -y -i second.wav -codec:a libmp3lame -b:a 64k -write_xing 0 \
    -id3v2_version 0 second.mp3
cat first.mp3 second.mp3 > joined.mp3
long loud.wav 3 whitenoise vol 0.5
long quiet.wav 60 sine 440 vol 0.02
sox loud.wav quiet.wav loud_then_quiet.wav
ffmpeg -loglevel error -y -i loud_then_quiet.wav -codec:a libmp3lame -q:a 4 -write_xing 0 \
    -id3v2_version 0 loud_then_quiet.mp3
rm -f first.wav second.wav first.mp3 second.mp3 loud.wav quiet.wav loud_then_quiet.wav

# An MP3 file without a Xing header whose first frames have a low bit rate,
# from which mpg123 reckons a length far above what it holds, outside the
# manifest: 2 s of 440 Hz at 32 kbit/s, then 10 s at 320 kbit/s.
sox -n -r 44100 -c 1 -b 16 low.wav synth 2 sine 440 vol 0.5
sox -n -r 44100 -c 1 -b 16 high.wav synth 10 sine 440 vol 0.5
ffmpeg -loglevel error -y -i low.wav -codec:a libmp3lame -b:a 32k -write_xing 0 -id3v2_version 0 \
    low.mp3
ffmpeg -loglevel error -y -i high.wav -codec:a libmp3lame -b:a 320k -write_xing 0 -id3v2_version 0 \
    high.mp3
cat low.mp3 high.mp3 > rate_rises.mp3
rm -f low.wav high.wav low.mp3 high.mp3

mv "$manifest" manifest.txt
