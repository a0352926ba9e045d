#!/usr/bin/env python3
"""Names from tags: a music file whose own name has no " - " is announced by
its title and artist tags, in the toast of universal mode and in game 1's
banner; tag text is bounded and put into the game's code page; a file named
"Artist - Title" keeps its name.

    tag_scenarios.py --build BUILD_DIR SCENARIO
"""
import os
import struct
import sys

from scenario_support import (BUILT_IN_ADVANCE, check, make_tone, read_png, run_host,
                              run_scenarios, text_lines)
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


SCENARIOS = [tags_name_the_track_in_the_toast, tags_fill_the_banner_in_game_1]

if __name__ == "__main__":
    sys.exit(run_scenarios(SCENARIOS))
