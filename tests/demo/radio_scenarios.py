#!/usr/bin/env python3
"""Music that sounds like a radio station, heard: every track at one
loudness (measured on the capture with EBU R128), its gain taken from its
loudness tags where it has them, a quiet track raised without clipping;
crossfades of the length set, equal-power; no gap from one track to the next
without one; and no gap while a file's reads stall for a second at a time.

    radio_scenarios.py --build BUILD_DIR SCENARIO
"""
import array
import glob
import math
import os
import re
import struct
import subprocess
import sys
import wave

from scenario_support import captured_sound, check, run_host, run_scenarios

RATE = 44100
MS = RATE // 1000
TARGET = -18.0  # LUFS, the default level
# Full scale as the capture holds it.
FULL_SCALE = 32767
# A sample of the tones played here at their level is further from zero
# than this outside a few samples around each zero crossing.
QUIET_SAMPLE = 40


def tone(seconds, frequency, dbfs):
    """A sine of `frequency` whose peak is `dbfs`, as 16-bit samples."""
    amplitude = 32767 * 10 ** (dbfs / 20)
    return array.array("h", (round(amplitude * math.sin(2 * math.pi * frequency * i / RATE))
                             for i in range(int(seconds * RATE))))


def write_wav(path, samples):
    """The samples in both channels of a 44.1 kHz 16-bit WAV file."""
    os.makedirs(os.path.dirname(path), exist_ok=True)
    stereo = array.array("h", bytes(4 * len(samples)))
    stereo[0::2] = samples
    stereo[1::2] = samples
    with wave.open(path, "wb") as out:
        out.setnchannels(2)
        out.setsampwidth(2)
        out.setframerate(RATE)
        out.writeframes(stereo.tobytes())


def encode(source, path, *ffmpeg_arguments):
    subprocess.run(["ffmpeg", "-loglevel", "error", "-y", "-i", source, *ffmpeg_arguments, path],
                   check=True)


def write_tracks(folder, tracks, core=""):
    """The music folder of tracks (name, seconds, tone, peak in dBFS) and a
    configuration that lists them, at volume 100, with more lines of "core"."""
    for name, seconds, frequency, peak in tracks:
        write_wav(os.path.join(folder, "Music", name), tone(seconds, frequency, peak))
    write_configuration(folder, [name for name, *_ in tracks], core)


def write_configuration(folder, tracks, core=""):
    with open(os.path.join(folder, "zyn.x86.ini"), "w") as ini:
        ini.write(f'[core]\nplaylist = "Music"\nvolume = "100"\n{core}\n[trax]\n')
        for name in tracks:
            ini.write(f'{name} = "ALL"\n')


def ffmpeg_loudness(input_arguments, data=None):
    """EBU R128 integrated loudness by ffmpeg's meter: another implementation
    than the plug-in's."""
    measured = subprocess.run(
        ["ffmpeg", "-hide_banner", "-nostats", *input_arguments, "-af", "ebur128=framelog=verbose",
         "-f", "null", "-"], input=data, capture_output=True, check=True)
    summary = measured.stderr.decode(errors="replace").split("Summary:")[-1]
    return float(re.search(r"I:\s+(-?[\d.]+|-inf) LUFS", summary).group(1))


def r128_loudness(samples):
    """The loudness of the capture's samples, heard in both channels as the
    tracks are."""
    stereo = array.array("h", bytes(4 * len(samples)))
    stereo[0::2] = samples
    stereo[1::2] = samples
    return ffmpeg_loudness(["-f", "s16le", "-ar", str(RATE), "-ac", "2", "-i", "-"], stereo.tobytes())


def amplitude_at(samples, frequency):
    """The amplitude of one frequency in a block, by a Hann-windowed Goertzel
    filter: a tone beside it at a few hundred hertz does not count."""
    count = len(samples)
    coefficient = 2 * math.cos(2 * math.pi * frequency / RATE)
    before = earlier = 0.0
    for i, sample in enumerate(samples):
        window = 0.5 - 0.5 * math.cos(2 * math.pi * i / (count - 1))
        before, earlier = sample * window + coefficient * before - earlier, before
    power = before * before + earlier * earlier - coefficient * before * earlier
    return 4 * math.sqrt(max(power, 0.0)) / count


BLOCK = 40 * MS


def tone_blocks(samples, tones):
    """The amplitude of each tone in each 40 ms block, and the block's RMS."""
    blocks = []
    for start in range(0, len(samples) - BLOCK, BLOCK):
        block = samples[start:start + BLOCK]
        rms = math.sqrt(sum(s * s for s in block) / BLOCK)
        blocks.append(({t: amplitude_at(block, t) for t in tones}, rms))
    return blocks


def longest_quiet_run(samples):
    """The longest run of samples near zero, from the first loud one to the
    last: what a gap between tracks leaves."""
    loud = [i for i, s in enumerate(samples) if abs(s) > QUIET_SAMPLE]
    if not loud:
        return len(samples)
    return max((b - a - 1 for a, b in zip(loud, loud[1:])), default=0)


def started_cleanly(run):
    check(run.code == 0 and run.records("startup") == [["0x0"]], "start-up failed", run)
    check(run.records("messagebox") == [], "a message box appeared", run)
    check(run.records("timeout") == [], "a state waited for never came", run)


def heard_alone(samples, frequency, others, run):
    """The samples of the longest stretch where only `frequency` sounds, less
    half a second at each end."""
    blocks = tone_blocks(samples, [frequency, *others])
    best, start = (0, 0), None
    for index, (amplitudes, _) in enumerate(blocks + [({frequency: 0}, 0)]):
        alone = amplitudes[frequency] > 100 and all(amplitudes.get(o, 0) < 0.01 * amplitudes[frequency]
                                                   for o in others)
        if alone and start is None:
            start = index
        elif not alone and start is not None:
            best = max(best, (index - start, start))
            start = None
    length, first = best
    check(length * BLOCK > 2 * RATE, f"{frequency} Hz was not heard alone for 2 s", run)
    return samples[(first * BLOCK) + RATE // 2:(first + length) * BLOCK - RATE // 2]


def play_universal(build, folder, script, plugin="zyn.x86.asi", env=None):
    capture = os.path.join(folder, "audio.raw")
    run = run_host(build, folder, script, options=["--api", "d3d9"], game=None, plugin=plugin,
                   env={"ZYN_AUDIO_CAPTURE": capture, **(env or {})})
    started_cleanly(run)
    return run, captured_sound(capture)


def two_tracks_at_one_loudness(build, folder):
    """A loud track at -6 dBFS and a quiet one at -26 dBFS, without tags: each
    is measured before it is heard and plays within 1 LU of the -18 LUFS
    target, and so of the other."""
    write_tracks(folder, [("Loud.wav", 7, 440, -6), ("Quiet.wav", 7, 660, -26)])
    run, samples = play_universal(build, folder, """
        wait 1 frames
        wait until sound
        wait until captured 15000 ms   # both tracks, whichever comes first
    """)
    loud = r128_loudness(heard_alone(samples, 440, [660], run))
    quiet = r128_loudness(heard_alone(samples, 660, [440], run))
    print(f"heard at {loud:.2f} LUFS (the -6 dBFS track) and {quiet:.2f} LUFS (the -26 dBFS one)")
    check(abs(loud - TARGET) <= 1 and abs(quiet - TARGET) <= 1 and abs(loud - quiet) <= 1,
          f"the tracks play at {loud:.2f} and {quiet:.2f} LUFS, not both within 1 LU of {TARGET}",
          run)


def ogg_crc(page):
    """The CRC of an Ogg page (its own CRC field zero)."""
    crc = 0
    for byte in page:
        crc ^= byte << 24
        for _ in range(8):
            crc = ((crc << 1) ^ 0x04C11DB7 if crc & 0x80000000 else crc << 1) & 0xFFFFFFFF
    return crc


def set_opus_output_gain(path, gain_db):
    """Writes the output gain of an Opus file's header (Q7.8 dB) and mends
    the first page's CRC."""
    data = bytearray(open(path, "rb").read())
    head = data.index(b"OpusHead")
    struct.pack_into("<h", data, head + 16, round(gain_db * 256))
    segments = data[26]
    end = 27 + segments + sum(data[27:27 + segments])
    data[22:26] = b"\0\0\0\0"
    struct.pack_into("<I", data, 22, ogg_crc(data[:end]))
    open(path, "wb").write(data)


# Tagged: the gain the tags give, and a measurement that says otherwise.
TAGGED = [
    # file, tone, peak dBFS, encoding, what its tags hold, the loudness the
    # tags give it, once at the -18 LUFS target
    ("Id3.mp3", 440, -6, ["-codec:a", "libmp3lame", "-b:a", "192k"],
     ["-metadata", "REPLAYGAIN_TRACK_GAIN=-2.00 dB", "-metadata", "REPLAYGAIN_TRACK_PEAK=0.501"]),
    ("Vorbis.flac", 550, -20, ["-codec:a", "flac"],
     ["-metadata", "REPLAYGAIN_TRACK_GAIN=+6.50 dB", "-metadata", "REPLAYGAIN_TRACK_PEAK=0.1"]),
    # Decoded 3 dB louder by its header; the tag's -5 dB is to -23 LUFS.
    ("R128.opus", 660, -6, ["-codec:a", "libopus", "-b:a", "128k"],
     ["-metadata", "R128_TRACK_GAIN=-1280"]),
]


def tags_give_the_gain(build, folder):
    """An MP3 with ID3v2 TXXX ReplayGain tags, a FLAC file with ReplayGain
    Vorbis comments and an Opus file with R128_TRACK_GAIN and an output gain
    in its header: each plays at its tags' gain, which its measured loudness
    contradicts, not at the target."""
    music = os.path.join(folder, "Music")
    os.makedirs(music)
    source = os.path.join(folder, "source.wav")
    expected = {}
    for name, frequency, peak, encoding, tags in TAGGED:
        write_wav(source, tone(7, frequency, peak))
        path = os.path.join(music, name)
        encode(source, path, *encoding, *tags)
        if name.endswith(".opus"):
            set_opus_output_gain(path, 3)
        # As decoded, the Opus header's gain applied.
        own = ffmpeg_loudness(["-i", path])
        if name.endswith(".opus"):
            expected[frequency] = own + (-5 + 5)  # the tag's gain to -23 LUFS, then to -18
        else:
            expected[frequency] = own + float(tags[1].split("=")[1].split()[0])
    write_configuration(folder, [name for name, *_ in TAGGED])
    run, samples = play_universal(build, folder, """
        wait 1 frames
        wait until sound
        wait until captured 22000 ms   # all three tracks
    """)
    tones = [frequency for _, frequency, *_ in TAGGED]
    for name, frequency, *_ in TAGGED:
        heard = r128_loudness(heard_alone(samples, frequency, [t for t in tones if t != frequency], run))
        print(f"{name}: heard at {heard:.2f} LUFS, its tags give {expected[frequency]:.2f} LUFS")
        check(abs(heard - expected[frequency]) <= 0.5 and abs(heard - TARGET) > 2,
              f"{name} plays at {heard:.2f} LUFS, not at its tags' {expected[frequency]:.2f}", run)


def a_quiet_track_is_raised_without_clipping(build, folder):
    """A quiet track that would need +20 dB to reach the level, but whose
    clicks peak at -3 dBFS (a single sample each, too short to make it
    louder): it is raised only until they stay under -1 dBTP, and no sample
    of the capture reaches full scale."""
    samples = tone(8, 440, -40)
    for at in range(RATE // 4, len(samples), RATE):
        samples[at] = max(-32768, min(32767, samples[at] + round(32767 * 10 ** (-3 / 20))))
    write_wav(os.path.join(folder, "Music", "Quiet - Clicks.wav"), samples)
    write_configuration(folder, ["Quiet - Clicks.wav"])
    need = TARGET - r128_loudness(samples)
    check(need > 20, f"the track would need only {need:+.2f} dB")
    run, heard = play_universal(build, folder, """
        wait 1 frames
        wait until sound 20
        wait until captured 5000 ms
    """)
    clipped = sum(1 for s in heard if s >= FULL_SCALE or s <= -FULL_SCALE - 1)
    peak = max(abs(s) for s in heard)
    between = heard_alone(heard, 440, [], run)
    raised = 20 * math.log10(amplitude_at(between[:4 * BLOCK], 440) / (32767 * 10 ** (-40 / 20)))
    print(f"it would need {need:+.2f} dB; raised by {raised:.2f} dB, peak {peak} "
          f"({20 * math.log10(peak / 32768):.2f} dBFS), {clipped} samples at full scale")
    check(clipped == 0, f"{clipped} samples of the capture are at full scale", run)
    check(0.5 < raised < 3, f"the quiet track was raised by {raised:.2f} dB, not by about 2", run)


CROSSFADE_TRACKS = [("Low.wav", 10, 440, -8), ("High.wav", 10, 660, -14)]


def crossfade_of_three_seconds(build, folder):
    """With a crossfade of 3 s, at a track's end and at a Skip the two tones
    sound together for 3 s (within 0.2 s), the sum as loud as either alone
    (within 1 dB), never silent."""
    write_tracks(folder, CROSSFADE_TRACKS, 'crossfade = "3"\n')
    run, samples = play_universal(build, folder, """
        wait 1 frames
        wait until sound
        wait until captured 11000 ms   # the first track and its crossfade, 7 s to 10 s in
        wait until steady 500 ms       # the second one alone
        press next-track               # a Skip crossfades too
        wait until captured 4000 ms
        wait until steady 500 ms
    """)
    blocks = tone_blocks(samples, [440, 660])
    first = next(i for i, (_, rms) in enumerate(blocks) if rms > 300)
    last = max(i for i, (_, rms) in enumerate(blocks) if rms > 300)
    steady = sorted(rms for _, rms in blocks[first + 5:last - 5])
    alone = steady[len(steady) // 2]
    together = [all(amplitude > 0.01 * alone * math.sqrt(2) for amplitude in amplitudes.values())
                for amplitudes, _ in blocks]
    changes = []
    # The first and last blocks cut a tone short, which reads as others.
    for index in range(first + 2, last - 2):
        if together[index] and (not changes or changes[-1][1] < index - 1):
            changes.append([index, index])
        elif together[index]:
            changes[-1][1] = index
    lengths = [(end - start + 1) * BLOCK / RATE for start, end in changes]
    levels = [20 * math.log10(rms / alone) for _, rms in blocks[first + 2:last - 2]]
    print(f"crossfades of {', '.join(f'{s:.2f}' for s in lengths)} s; the level from "
          f"{min(levels):+.2f} to {max(levels):+.2f} dB of a track alone")
    check(len(lengths) == 2 and all(abs(s - 3) <= 0.2 for s in lengths),
          f"the tones sounded together for {lengths} s, not twice for 3 s", run)
    check(all(abs(level) <= 1 for level in levels),
          f"the level went from {min(levels):+.2f} to {max(levels):+.2f} dB of a track alone", run)


def no_gap_without_a_crossfade(build, folder):
    """Without a crossfade each track follows the one before with no gap: no
    stretch of silence longer than 20 ms from the first track's start to the
    end of the capture."""
    write_tracks(folder, [(f"Track {i}.wav", 2, hz, -10) for i, hz in enumerate([440, 550, 660])])
    run, samples = play_universal(build, folder, """
        wait 1 frames
        wait until sound
        wait until captured 9000 ms    # four changes of track
    """)
    quiet_ms = longest_quiet_run(samples) / MS
    print(f"the longest silence between the first sound and the last: {quiet_ms:.1f} ms")
    check(quiet_ms <= 20, f"a silence of {quiet_ms:.1f} ms between tracks", run)


def reads_that_stall_leave_no_gap(build, folder):
    """The test copy of the plug-in stalls each read of a music file for 1 s
    once a second has passed since that file's last stall: the capture has no
    gap, across a change of track too, and the game's frames go on."""
    write_tracks(folder, [(f"Track {i}.wav", 12, hz, -10) for i, hz in enumerate([440, 660])])
    run, samples = play_universal(build, folder, """
        wait 1 frames
        wait until sound
        measure stalled 60
        wait until captured 14000 ms   # stalls, and a change of track
    """, plugin="zyn_faulty.x86.asi", env={"ZYN_STALL_READS": "1000"})
    with open(os.path.join(folder, "zyn.x86.log"), encoding="utf-8") as log:
        check("Reads of music files stall 1000 ms at a time" in log.read(),
              "the reads did not stall", run)
    measured = run.records("measure")
    check(len(measured) == 1, "the game's frames did not go on", run)
    _, frames, _, _, wall = measured[0]
    quiet_ms = longest_quiet_run(samples) / MS
    print(f"{frames} frames in {int(wall) / 1e6:.2f} s while the reads stalled; the longest "
          f"silence {quiet_ms:.1f} ms")
    check(quiet_ms <= 20, f"a gap of {quiet_ms:.1f} ms while the reads stalled", run)


def loudness_lines(folder):
    """The lines of the kept measurements, by the track's file name:
    [size, time, LUFS, dBTP, path]."""
    with open(os.path.join(folder, "zyn.x86.loudness"), encoding="utf-8") as kept:
        lines = [line.rstrip("\n").split("\t", 4) for line in kept if not line.startswith("#")]
    return {re.split(r"[\\/]", line[4])[-1]: line for line in lines if len(line) == 5}


def a_measurement_is_kept_for_the_next_start(build, folder):
    """The first start measures two untagged tracks and keeps each result in
    zyn.x86.loudness, under the file's size and time. The next start plays a
    track at the loudness kept for it, here made 8 LU quieter than it is, so
    raised 8 dB above the target; the other track, changed since, is
    measured again and plays at the target."""
    write_tracks(folder, [("Kept.wav", 6, 440, -10), ("Changed.wav", 6, 660, -10)])
    run, _ = play_universal(build, folder, """
        wait 1 frames
        wait until sound
        wait until file zyn.x86.loudness Changed.wav
        wait until file zyn.x86.loudness Kept.wav
    """)
    kept = loudness_lines(folder)
    check(sorted(kept) == ["Changed.wav", "Kept.wav"], f"the measurements kept are {kept}", run)
    real = {name: ffmpeg_loudness(["-i", os.path.join(folder, "Music", name)]) for name in kept}
    for name, line in kept.items():
        check(int(line[0]) == os.path.getsize(os.path.join(folder, "Music", name)) and
              abs(float(line[2]) - real[name]) <= 0.5,
              f"{name} was kept as {line}, not at its size and {real[name]:.2f} LUFS", run)
    with open(os.path.join(folder, "zyn.x86.loudness"), "w", encoding="utf-8") as store:
        for line in kept.values():
            line[2] = f"{float(line[2]) - 8:.2f}"
            line[3] = f"{float(line[3]) - 8:.2f}"
            store.write("\t".join(line) + "\n")
    changed = os.path.join(folder, "Music", "Changed.wav")
    os.utime(changed, (os.path.getatime(changed), os.path.getmtime(changed) + 60))
    for capture in glob.glob(os.path.join(folder, "audio.raw*")):
        os.remove(capture)  # the next start's sound alone
    run, samples = play_universal(build, folder, """
        wait 1 frames
        wait until sound
        wait until captured 13000 ms   # both tracks, whichever comes first
    """)
    raised = r128_loudness(heard_alone(samples, 440, [660], run))
    measured = r128_loudness(heard_alone(samples, 660, [440], run))
    print(f"the kept track heard at {raised:.2f} LUFS, the changed one at {measured:.2f} LUFS")
    check(abs(raised - (TARGET + 8)) <= 1,
          f"the track kept as 8 LU quieter plays at {raised:.2f} LUFS, not {TARGET + 8}", run)
    check(abs(measured - TARGET) <= 1,
          f"the track changed since plays at {measured:.2f} LUFS, not {TARGET}", run)
    again = loudness_lines(folder)["Changed.wav"]
    check(int(again[1]) != int(kept["Changed.wav"][1]) and
          abs(float(again[2]) - real["Changed.wav"]) <= 0.5,
          f"the changed track was kept again as {again}", run)


SCENARIOS = [two_tracks_at_one_loudness, a_measurement_is_kept_for_the_next_start, tags_give_the_gain, a_quiet_track_is_raised_without_clipping,
             crossfade_of_three_seconds, no_gap_without_a_crossfade, reads_that_stall_leave_no_gap]

if __name__ == "__main__":
    sys.exit(run_scenarios(SCENARIOS))
