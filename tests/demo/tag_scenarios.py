#!/usr/bin/env python3
"""Names from tags: a music file whose own name has no " - " is announced by
its title and artist tags, in the toast of universal mode and in game 1's
banner; tag text is bounded and put into the game's code page; a file named
"Artist - Title" keeps its name; tags in letters no file name has are drawn
with real glyphs.

    tag_scenarios.py --build BUILD_DIR SCENARIO
"""
import os
import shutil
import struct
import subprocess
import sys

from scenario_support import (BUILT_IN_ADVANCE, FONT_FILES, check, ink_mask, make_tone, read_png,
                              run_host, run_scenarios, text_lines)
from toast_scenarios import TOAST_CORNER, TOAST_REGION

# The most characters a tag keeps.
MAX_TAG_CHARACTERS = 128
BANNER_SET_TEXTS = "0x4ac880"


def make_tagged_tone(path, artist, title):
    """A tone whose RIFF INFO chunk carries the artist and the title, in UTF-8."""
    make_tone(path, 30, 440)
    with open(path, "rb") as wav:
        data = bytearray(wav.read())

    def field(name, text):
        value = text.encode() + b"\0"
        return name + struct.pack("<I", len(value)) + value + b"\0" * (len(value) % 2)

    info = b"INFO" + field(b"IART", artist) + field(b"INAM", title)
    data += b"LIST" + struct.pack("<I", len(info)) + info
    data[4:8] = struct.pack("<I", len(data) - 8)
    with open(path, "wb") as wav:
        wav.write(data)


def tags_name_the_track_in_the_toast(build, folder):
    """Universal mode: "01.wav" tagged "Tag Band" and "Tagged Title" shows as
    "Tag Band - Tagged Title", not as "01"."""
    os.makedirs(os.path.join(folder, "Music"))
    make_tagged_tone(os.path.join(folder, "Music", "01.wav"), "Tag Band", "Tagged Title")
    run = run_host(build, folder, f"""
        wait until drawn {TOAST_CORNER[0]} {TOAST_CORNER[1]}
        screenshot toast.png
    """, options=["--api", "d3d9"], game=None)
    check(run.code == 0 and run.records("timeout") == [], "the toast did not come", run)
    lines = text_lines(read_png(os.path.join(folder, "toast.png")), *TOAST_REGION)
    check(len(lines) == 1, f"lines of text in the corner: {lines}", run)
    top, bottom, left, right = lines[0]
    name = "Tag Band - Tagged Title"
    width = right - left + 1
    check((len(name) - 1) * BUILT_IN_ADVANCE < width <= len(name) * BUILT_IN_ADVANCE,
          f"the toast's text is {width} pixels wide, not the {len(name)} characters of {name!r}",
          run)


def banner_texts(run):
    return [call[3:5] for call in run.records("call") if call[0] == BANNER_SET_TEXTS]


def tags_fill_the_banner_in_game_1(build, folder):
    """Game 1's banner gets the tags, bounded and in the game's code page, with
    "?" for what it cannot hold; a file named "Artist - Title" keeps its name
    whatever its tags say."""
    long_title = "Titl\u00e9 \u6f22\u5b57 " + "x" * 10000
    cases = [("01.wav", "Tag Band", long_title, [long_title[:MAX_TAG_CHARACTERS]
                                                 .replace("\u6f22\u5b57", "??"), "Tag Band"]),
             ("Band - Song.wav", "Other Band", "Other Title", ["Song", "Band"])]
    for file, artist, title, expected in cases:
        case = os.path.join(folder, file[:-4].replace(" ", "_"))
        os.makedirs(os.path.join(case, "Music"))
        make_tagged_tone(os.path.join(case, "Music", file), artist, title)
        run = run_host(build, case, """
            wait 1 frames
            package FrontEnd.fng
            flow 3
            wait until sound
        """, env={"ZYN_AUDIO_CAPTURE": os.path.join(case, "audio.raw")})
        check(run.code == 0 and run.records("timeout") == [], f"{file}: the run failed", run)
        texts = banner_texts(run)
        check(texts and texts[0] == expected,
              f"{file}: the banner got {[t[:2] for t in texts]}, not {expected}", run)


def japanese_tags_show_in_the_toast(build, folder):
    """A FLAC and an Opus file named "01" and "02", tagged in Japanese: each
    toast shows its kana and kanji, which no file name has, with real glyphs.
    The two titles only swap their kana and kanji: the toasts differ after
    their common start, where fallback marks would draw them alike."""
    music = os.path.join(folder, "Music")
    os.makedirs(music)
    source = os.path.join(folder, "tone.wav")
    make_tone(source, 30, 440)
    for file, title in [("01.flac", "\u304b\u306a\u6f22\u5b57"),
                        ("02.opus", "\u6f22\u5b57\u304b\u306a")]:
        subprocess.run(["ffmpeg", "-loglevel", "error", "-y", "-i", source, "-metadata",
                        "artist=\u30d0\u30f3\u30c9", "-metadata", f"title={title}",
                        os.path.join(music, file)], check=True)
    os.remove(source)
    fonts = os.path.join(folder, "zyn", "fonts")
    os.makedirs(fonts)
    for font, name in FONT_FILES:
        shutil.copy(font, os.path.join(fonts, name))
    corner = f"{TOAST_CORNER[0]} {TOAST_CORNER[1]}"
    run = run_host(build, folder, f"""
        wait until drawn {corner}      # the first track's toast, once its letters are there
        screenshot first.png
        wait until clear {corner}
        appcommand 11                  # the next track
        wait until drawn {corner}
        screenshot second.png
    """, options=["--api", "d3d9"], game=None)
    check(run.code == 0 and run.records("timeout") == [], "the toasts did not come", run)
    toasts = []
    for shot in ["first.png", "second.png"]:
        image = read_png(os.path.join(folder, shot))
        lines = text_lines(image, *TOAST_REGION)
        check(len(lines) == 1, f"{shot}: lines of text in the corner: {lines}", run)
        toasts.append((image, lines[0]))
    width = min(right - left for _, (_, _, left, right) in toasts) + 1
    first, second = (ink_mask(image, line, width) for image, line in toasts)
    differ = [x for x in range(width)
              if any(row[x] != other[x] for row, other in zip(first, second))]
    # The artist and " - " take about 47 pixels in the toast's font; its three
    # kana alone take over 30.
    check(differ and differ[0] > 30,
          f"the two titles are not drawn apart after their common start: {differ[:5]}", run)


SCENARIOS = [tags_name_the_track_in_the_toast, tags_fill_the_banner_in_game_1,
             japanese_tags_show_in_the_toast]

if __name__ == "__main__":
    sys.exit(run_scenarios(SCENARIOS))
