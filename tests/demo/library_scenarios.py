#!/usr/bin/env python3
"""The player's whole music folder plays in universal mode: extensions in any
letter case, AIFF, FLAC, Ogg FLAC and Opus beside WAV, MPEG and Ogg Vorbis,
and names in any language whatever the system's code page; every track is
listed in zyn.x86.ini, which is UTF-8 with a byte-order mark, and the tags a
player sets hold; a file older versions wrote in the ANSI code page keeps its
tags, and so does one saved in UTF-16, which game 1 plays by; a long MP3
whose length the decoder misjudges, an unfinished recording and an RF64 file
play.

    library_scenarios.py --build BUILD_DIR SCENARIO
"""
import os
import struct
import subprocess
import sys
import tempfile

from scenario_support import captured_sound, check, loudness, run_host, run_scenarios

SECONDS = 2
# The locales Wine starts in, and the ANSI code page each gives a program.
CODE_PAGES = {"1252": "de_DE.UTF-8", "932": "ja_JP.UTF-8"}
BOM = b"\xef\xbb\xbf"
# A kanji whose Shift-JIS form ends in 0x5C, the byte of a backslash.
HYOU = "\u8868"
assert HYOU.encode("cp932")[1:] == b"\\"


def make_track(path, tone):
    """SECONDS of a tone, encoded as the file's extension says in any case:
    .oga is Ogg FLAC."""
    extension = os.path.splitext(path)[1].lower()
    encoders = {".mp3": ["-f", "mp3", "-c:a", "libmp3lame", "-b:a", "128k"],
                ".ogg": ["-f", "ogg", "-c:a", "libvorbis", "-q:a", "4"],
                ".aiff": ["-f", "aiff"], ".wav": ["-f", "wav"],
                ".flac": ["-f", "flac"], ".oga": ["-f", "ogg", "-c:a", "flac"],
                ".opus": ["-f", "ogg", "-c:a", "libopus", "-b:a", "96k"]}
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with tempfile.NamedTemporaryFile(suffix=".wav") as source:
        subprocess.run(["sox", "-q", "-n", "-r", "44100", "-c", "2", "-b", "16", source.name,
                        "synth", str(SECONDS), "sine", str(tone), "vol", "0.4"], check=True)
        subprocess.run(["ffmpeg", "-loglevel", "error", "-y", "-i", source.name,
                        *encoders[extension], path], check=True)


def tone_runs(capture, tones):
    """The tones heard, in order, as (tone, seconds of sound). A decoder that
    the emulator cannot run in real time leaves the output short: silent gaps
    inside a track. So the pitch of each 100 ms block is measured on its 10 ms
    pieces at a track's loudness, and a run counts the samples that sound. A
    run of one tone goes on over blocks of anything else, however many: the
    shuffle never plays a track twice in a row."""
    samples = captured_sound(capture)
    runs = []
    gap_sound = 0  # what sounded in the blocks since the last one of a tone
    for start in range(0, len(samples) - 4410, 4410):
        block = samples[start:start + 4410]
        crossings = measured = 0
        previous_loud = False
        for piece_start in range(0, 4410, 441):
            piece = block[piece_start:piece_start + 441]
            loud = loudness(piece) >= 300
            if loud:
                measured += len(piece)
                # From the last sample of a loud piece before: a crossing
                # between two pieces is counted as well. A tone whose period
                # divides five pieces (440 Hz) would otherwise lose the same
                # crossings in every block wherever its phase puts one there.
                edge = block[piece_start - 1:piece_start] if previous_loud else []
                pairs = zip(edge + piece, piece) if edge else zip(piece, piece[1:])
                crossings += sum(1 for a, b in pairs if a < 0 <= b)
            previous_loud = loud
        sounding = sum(1 for v in block if v != 0)
        heard = crossings * 44100 / measured if measured >= 2205 else 0
        tone = min(tones, key=lambda t: abs(t - heard))
        # One crossing more or less in what was measured, or 3 %.
        if not heard or abs(tone - heard) > max(tone * 0.03, 1.5 * 44100 / measured):
            gap_sound += sounding
            continue
        if runs and runs[-1][0] == tone:
            runs[-1][1] += gap_sound + sounding
        else:
            runs.append([tone, sounding])
        gap_sound = 0
    # Less than 0.3 s: the edge of a track, blended with the next.
    return [(tone, round(count / 44100, 2)) for tone, count in runs if count >= 0.3 * 44100]


def check_every_track_heard(run, capture, tracks, what):
    """Each track once, at its tone and its whole length, in the shuffled
    order of the first round."""
    runs = tone_runs(capture, list(tracks.values()))
    first_round = runs[:len(tracks)]
    heard = sorted(tone for tone, _ in first_round)
    check(heard == sorted(tracks.values()),
          f"{what}: the first round held the tones {first_round}, not {sorted(tracks.values())}",
          run)
    short = [(tone, seconds) for tone, seconds in first_round
             if not SECONDS - 0.4 <= seconds <= SECONDS + 0.1]
    check(not short, f"{what}: tones heard for another length than {SECONDS} s: {short}", run)


def read_configuration(folder):
    """The configuration file's text, after the byte-order mark it must begin with."""
    with open(os.path.join(folder, "zyn.x86.ini"), "rb") as ini:
        data = ini.read()
    check(data.startswith(BOM), f"zyn.x86.ini does not begin with a byte-order mark: {data[:20]}")
    return data[len(BOM):].decode("utf-8")


def listed_tags(text):
    """{key: tag} of the [trax] section, whose lines are: key = "tag"."""
    section = text[text.index("[trax]\n") + len("[trax]\n"):]
    tags = {}
    for line in section.splitlines():
        if ' = "' in line:
            key, value = line.split(' = "', 1)
            tags[key] = value.removesuffix('"')
    return tags


def play_library(build, folder, tracks, code_page, script_end=""):
    capture = os.path.join(folder, "audio.raw")
    total_ms = int(len(tracks) * (SECONDS + 1) * 1000) + 2000
    run = run_host(build, folder, f"""
        wait until sound
        wait until captured {total_ms} ms   # a round, with room for the gaps
    """ + script_end, options=["--api", "d3d9"], game=None,
                   env={"LC_ALL": CODE_PAGES[code_page], "ZYN_AUDIO_CAPTURE": capture})
    check(run.code == 0 and run.records("startup") == [["0x0"]] and run.records("timeout") == [],
          f"code page {code_page}: the run failed", run)
    check(run.records("codepage") == [[code_page]], f"not code page {code_page}", run)
    return run, capture


def start_again(build, folder, code_page):
    """A start that only loads the configuration: the overlay's first frame
    comes after it."""
    run = run_host(build, folder, "wait until subclassed\n", options=["--api", "d3d9"], game=None,
                   env={"LC_ALL": CODE_PAGES[code_page]})
    check(run.code == 0 and run.records("timeout") == [], f"code page {code_page}: no start", run)


def every_track_plays_in_code_page_1252(build, folder):
    """A Western system: each extension in its own spelling, names its code
    page cannot write (Cyrillic, Japanese, a kanji ending in the byte 0x5C),
    in a folder named by a file an editor saved with a byte-order mark. Every
    track is heard at its pitch and length and is listed; the tags the player
    sets then hold across a start in code page 1252 and one in 932."""
    tracks = {"TRACK01.MP3": 220, "b.Ogg": 262, "c.aiff": 311, "d.flac": 370, "e.opus": 440,
              "f.oga": 523, "\u0416\u0435\u043d\u044f - \u041f\u0435\u0441\u043d\u044f.wav": 622,
              "\u65e5\u672c - \u6b4c.wav": 740, "\u80fd - " + HYOU + ".wav": 880}
    for name, tone in tracks.items():
        make_track(os.path.join(folder, "Musique", name), tone)
    with open(os.path.join(folder, "zyn.x86.ini"), "wb") as ini:
        ini.write(BOM + b'[core]\nplaylist = "Musique"\n')

    run, capture = play_library(build, folder, tracks, "1252")
    check_every_track_heard(run, capture, tracks, "code page 1252")
    text = read_configuration(folder)
    check('playlist = "Musique"' in text, f"the playlist setting is gone:\n{text}", run)
    check(listed_tags(text) == {name: "ALL" for name in tracks},
          f"zyn.x86.ini lists {listed_tags(text)}", run)

    tags = {name: f"Mine {i}" for i, name in enumerate(tracks)}
    for name, tag in tags.items():
        text = text.replace(f'{name} = "ALL"', f'{name} = "{tag}"')
    with open(os.path.join(folder, "zyn.x86.ini"), "wb") as ini:
        ini.write(BOM + text.encode("utf-8"))
    for code_page in ["1252", "932"]:
        start_again(build, folder, code_page)
        check(listed_tags(read_configuration(folder)) == tags,
              f"after a start in code page {code_page} the tags are "
              f"{listed_tags(read_configuration(folder))}")


def old_ansi_file_in_code_page_932(build, folder):
    """A Japanese system with the file an older version wrote in Shift-JIS:
    tags on names with kanji and kana whose second byte is 0x5C, and the
    playlist's name with one, which that version's writer escaped. The tracks
    play, every tag is kept, and the file is UTF-8 from then on."""
    music = "\u30bd\u30f3\u30b0"  # "songu": so ends in 0x5C
    tracks = {"\u80fd - " + HYOU + ".wav": 440, "\u30bd.flac": 587, "TRACK02.Mp3": 330}
    for name, tone in tracks.items():
        make_track(os.path.join(folder, music, name), tone)
    old = ('[core]\nplaylist = "' + music + '"\n\n[trax]\n\u80fd - ' + HYOU + '.wav = "Mine"\n'
           '\u30bd.flac = "FE"\n').encode("cp932")
    old = old.replace(music.encode("cp932"), music.encode("cp932").replace(b"\\", b"\\\\"))
    with open(os.path.join(folder, "zyn.x86.ini"), "wb") as ini:
        ini.write(old)

    run, capture = play_library(build, folder, tracks, "932")
    check_every_track_heard(run, capture, tracks, "code page 932")
    text = read_configuration(folder)
    check(f'playlist = "{music}"' in text, f"the playlist's name changed:\n{text}", run)
    expected = {"\u80fd - " + HYOU + ".wav": "Mine", "\u30bd.flac": "FE", "TRACK02.Mp3": "ALL"}
    check(listed_tags(text) == expected, f"zyn.x86.ini lists {listed_tags(text)}", run)


def utf16_file_keeps_its_tags_and_plays_by_them_in_game_1(build, folder):
    """zyn.x86.ini saved by Notepad as "Unicode" (UTF-16 with its mark, CRLF
    lines) with a menu track and a race track: in the menus only the menu
    track plays, even after a Skip; the race cuts it and plays the race
    track. The file is read as the text it is, not taken for damaged, and is
    UTF-8 from then on with both tags."""
    tracks = {"Menu - Song.wav": 440, "Race - Song.wav": 660}
    for name, tone in tracks.items():
        path = os.path.join(folder, "Music", name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        subprocess.run(["sox", "-q", "-n", "-r", "44100", "-c", "2", "-b", "16", path, "synth",
                        "180", "sine", str(tone), "vol", "0.4"], check=True)
    text = '[core]\r\nplaylist = "Music"\r\n\r\n[trax]\r\nMenu - Song.wav = "FE"\r\n' \
           'Race - Song.wav = "IG"\r\n'
    with open(os.path.join(folder, "zyn.x86.ini"), "wb") as ini:
        ini.write(text.encode("utf-16"))  # the mark, then little-endian
    capture = os.path.join(folder, "audio.raw")
    run = run_host(build, folder, """
        wait 1 frames
        package FrontEnd.fng
        flow 3
        wait until tone 440
        wait until captured 1000 ms
        appcommand 11              # Next track: in the menus, the menu track again
        wait until steady 1500 ms
        flow 6                     # the race
        wait until tone 660
        wait until captured 1000 ms
    """, env={"ZYN_AUDIO_CAPTURE": capture})
    check(run.code == 0 and run.records("startup") == [["0x0"]] and run.records("timeout") == [],
          "the run failed", run)
    # The tones that ended the waits: the menu's, the steady one after the
    # Skip, the race's.
    heard = [int(tone) for _, tone, _ in run.records("heard")]
    check(heard == [440, 440, 660], f"heard {heard}, not the menu track after the Skip", run)
    text = read_configuration(folder)
    check(listed_tags(text) == {"Menu - Song.wav": "FE", "Race - Song.wav": "IG"},
          f"zyn.x86.ini lists {listed_tags(text)}", run)
    check(not os.path.exists(os.path.join(folder, "zyn.x86.ini.damaged")),
          "the file was taken for damaged", run)
    with open(os.path.join(folder, "zyn.x86.log"), encoding="utf-8") as log:
        notes = [line for line in log if "damaged" in line or "restored" in line]
    check(notes == [], f"the log: {notes}", run)


def low_rate_then_high_mp3(path, minutes):
    """An MP3 file without a Xing header: 2 s of 440 Hz at 32 kbit/s, then
    `minutes` of it at 320 kbit/s, a minute's frames written again and again.
    mpg123 reckons its length from the first frames: more than a day for 150
    minutes."""
    with tempfile.TemporaryDirectory() as work:
        parts = []
        for seconds, rate in [(2, "32k"), (60, "320k")]:
            source = os.path.join(work, f"{rate}.wav")
            subprocess.run(["sox", "-q", "-n", "-r", "44100", "-c", "1", "-b", "16", source,
                            "synth", str(seconds), "sine", "440", "vol", "0.4"], check=True)
            encoded = os.path.join(work, f"{rate}.mp3")
            subprocess.run(["ffmpeg", "-loglevel", "error", "-y", "-i", source, "-c:a",
                            "libmp3lame", "-b:a", rate, "-write_xing", "0", "-id3v2_version", "0",
                            encoded], check=True)
            with open(encoded, "rb") as file:
                parts.append(file.read())
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as mp3:
            mp3.write(parts[0])
            for _ in range(minutes):
                mp3.write(parts[1])


def a_150_minute_mp3_without_a_xing_header_plays(build, folder):
    """150 minutes of MP3 without a Xing header, whose first frames have a low
    bit rate: its length reckoned from them is over a day, and it opens and
    plays all the same."""
    low_rate_then_high_mp3(os.path.join(folder, "Music", "Band - Long Mix.mp3"), 150)
    capture = os.path.join(folder, "audio.raw")
    run = run_host(build, folder, """
        wait until tone 440
        wait until captured 1000 ms
    """, options=["--api", "d3d9"], game=None, env={"ZYN_AUDIO_CAPTURE": capture})
    check(run.code == 0 and run.records("startup") == [["0x0"]] and run.records("timeout") == [],
          "the long MP3 was not heard", run)


def wave_file(path, magic, before_data, data_size, tone):
    """Two seconds of a tone as a WAVE file with the magic, the chunks before
    the data and the data chunk's size given."""
    subprocess.run(["sox", "-q", "-n", "-r", "44100", "-c", "2", "-b", "16", path, "synth",
                    str(SECONDS), "sine", str(tone), "vol", "0.4"], check=True)
    with open(path, "rb") as file:
        data = file.read()
    fmt = data[data.index(b"fmt "):][:24]
    samples = data[data.index(b"data") + 8:]
    body = b"WAVE" + before_data(len(samples)) + fmt + b"data" + struct.pack("<I", data_size) + \
        samples
    size = len(body) if magic == b"RIFF" else 0xFFFFFFFF
    with open(path, "wb") as file:
        file.write(magic + struct.pack("<I", size) + body)


def unfinished_and_rf64_wave_files_play(build, folder):
    """A recording never finished, whose data chunk still declares no bytes,
    and an RF64 file (the form of WAVE files over 4 GB, its sizes in its ds64
    chunk) play, each whole."""
    music = os.path.join(folder, "Music")
    os.makedirs(music)
    tracks = {"Unfinished - Recording.wav": 330, "Broadcast - Archive.wav": 550}
    wave_file(os.path.join(music, "Unfinished - Recording.wav"), b"RIFF", lambda _: b"", 0, 330)
    ds64 = lambda size: b"ds64" + struct.pack("<IQQQI", 28, 0, size, size // 4, 0)
    wave_file(os.path.join(music, "Broadcast - Archive.wav"), b"RF64", ds64, 0xFFFFFFFF, 550)
    capture = os.path.join(folder, "audio.raw")
    total_ms = int(len(tracks) * (SECONDS + 1) * 1000) + 2000
    run = run_host(build, folder, f"""
        wait until sound
        wait until captured {total_ms} ms   # both, with room for the gaps
    """, options=["--api", "d3d9"], game=None, env={"ZYN_AUDIO_CAPTURE": capture})
    check(run.code == 0 and run.records("startup") == [["0x0"]] and run.records("timeout") == [],
          "the run failed", run)
    check_every_track_heard(run, capture, tracks, "unfinished and RF64")


SCENARIOS = [every_track_plays_in_code_page_1252, old_ansi_file_in_code_page_932,
             utf16_file_keeps_its_tags_and_plays_by_them_in_game_1,
             a_150_minute_mp3_without_a_xing_header_plays, unfinished_and_rf64_wave_files_play]

if __name__ == "__main__":
    sys.exit(run_scenarios(SCENARIOS))
