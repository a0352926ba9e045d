#!/usr/bin/env python3
"""The Playlist menu as a player uses it, heard and seen: a click on a track
plays it next, also where its tag keeps it from the game's menus; the filter
narrows the list to the track typed; a library of 10,000 tracks opens at the
track playing, scrolls with the wheel and its scroll bar, and its last track
can be reached and played.

    playlist_scenarios.py --build BUILD_DIR SCENARIO
"""
import os
import sys

from scenario_support import (captured_sound, check, ink_mask, make_library, make_tone, pixel,
                              read_png, run_host, run_scenarios, text_lines, tones_in_turn)

BANNER_SET_TEXTS = "0x4ac880"
# Where the built-in font puts the open Playlist of the demo host's window.
LIST = (72, 50, 245, 390)        # the rows: left, top, right, bottom
SCROLL_BAR_X = 252
ROW_PITCH = 17
FIRST_ROW_Y = 57                 # the middle of the first row
LISTENING = (140, 2, 800, 18)    # the line "Listening: ..." in the menu bar
LISTENING_PREFIX = len("Listening: ") * 7
OPEN_PLAYLIST = """
    press F11
    wait until drawn 795 5     # the menu bar
    click 100 10               # Playlist
    wait until drawn 105 32    # its filter field
"""
# Dear ImGui draws its cursor where the mouse is: once it shows away from the
# list, the list is as the last steps left it.
MOUSE_AWAY = """
    mouse 600 400
    wait until drawn 601 406
"""


def started(run):
    check(run.code == 0 and run.records("startup") == [["0x0"]], "start-up failed", run)
    check(run.records("messagebox") == [], "a message box appeared", run)
    check(run.records("timeout") == [], "a state waited for never came", run)


def list_rows(image):
    """The boxes of the rows of text in the open list, from the top."""
    return text_lines(image, *LIST)


def marked_rows(image, rows):
    """The rows drawn over a background other than the list's own."""
    backgrounds = [pixel(image, right + 4, (top + bottom) // 2) for top, bottom, _, right in rows]
    usual = max(set(backgrounds), key=backgrounds.count)
    return [row for row, background in zip(rows, backgrounds) if background != usual]


def drawn_at(image, box, other, left, top):
    """Whether the ink of `box` in `image` is drawn in `other` with its top
    left corner within 3 pixels of (left, top): the same text, in the same
    font."""
    height, width = box[1] - box[0] + 1, box[3] - box[2] + 1
    mask = ink_mask(image, box, width)
    return any(ink_mask(other, (top + dy, top + dy + height - 1, left + dx, None), width) == mask
               for dy in range(-3, 4) for dx in range(-3, 4))


def shown_as_listening(image, box, other):
    """Whether the row `box` of `image` is the track of the Listening line of
    `other`."""
    top, _, left, _ = text_lines(other, *LISTENING)[0]
    return drawn_at(image, box, other, left + LISTENING_PREFIX, top)


def a_long_playlist_opens_at_the_track_playing_and_reaches_its_end(build, folder):
    """10,000 tracks in game 1's menus: the list opens with the track playing
    marked in view; three notches of the wheel move it on; its scroll bar
    dragged to the end shows the last track, which a click plays, although
    its tag keeps it from the menus."""
    make_library(folder, 9999)
    last = "Band 09999 - Song 09999"
    make_tone(os.path.join(folder, "Music", last + ".wav"), 120, 660)
    with open(os.path.join(folder, "zyn.x86.ini"), "w") as ini:
        ini.write(f'[core]\nplaylist = "Music"\n\n[trax]\n{last}.wav = "IG"\n')
    capture = os.path.join(folder, "audio.raw")
    run = run_host(build, folder, f"""
        wait 1 frames
        package FrontEnd.fng
        flow 3
        wait until tone 440
        wait until captured 1000 ms  # the library's tone heard, whatever the steps take
        {OPEN_PLAYLIST}
        {MOUSE_AWAY}
        screenshot opened.png
        wheel 150 200 3
        {MOUSE_AWAY}
        screenshot wheeled.png
        drag {SCROLL_BAR_X} {LIST[3] - 5} {SCROLL_BAR_X} 590   # the scroll bar's far end, and on
        {MOUSE_AWAY}
        screenshot end.png
        click 150 {LIST[3] - ROW_PITCH // 2}                  # the last row
        wait until tone 660
        wait until captured 1000 ms  # the last track heard, not only begun
        {MOUSE_AWAY}
        screenshot picked.png
    """, env={"ZYN_AUDIO_CAPTURE": capture, "ZYN_WAIT_LIMIT": "180", "ZYN_TIMEOUT": "900"})
    started(run)
    opened, wheeled, end, picked = (read_png(os.path.join(folder, name)) for name in
                                    ["opened.png", "wheeled.png", "end.png", "picked.png"])

    rows = list_rows(opened)
    marked = marked_rows(opened, rows)
    check(len(rows) >= 19 and len(marked) == 1, f"{len(rows)} rows, {len(marked)} marked", run)
    check(shown_as_listening(opened, marked[0], opened),
          "the marked row is not the track of the Listening line", run)
    playing = [call[3:5] for call in run.records("call") if call[0] == BANNER_SET_TEXTS]
    check(playing and playing[0][0].startswith("Song "), f"the banner showed {playing}", run)

    # Three notches of five lines each: the row second from the top was
    # further down by about fifteen lines of the font, eleven or twelve rows.
    second = list_rows(wheeled)[1]
    was = [i for i, row in enumerate(rows) if drawn_at(wheeled, second, opened, row[2], row[0])]
    check(was and 11 <= was[0] - 1 <= 12, f"the wheel moved the list from row {was}", run)

    check(shown_as_listening(end, list_rows(end)[-1], picked),
          "the last row shown is not the track that the click played", run)
    check(playing[-1] == ["Song 09999", "Band 09999"],
          f"the last track played is {playing[-1]}, not the last of the library", run)
    heard = tones_in_turn(captured_sound(capture), {440: None, 660: None})
    check(heard == [440, 660], f"heard {heard}, not the library and then its last track", run)


PICK_TRACKS = {"High - Race": (660, "IG"), "Low - Menu": (330, "FE"),
               "Middle - Menu": (495, "FE")}


def a_click_or_the_filter_picks_the_track_heard_next(build, folder):
    """Game 1's menus, three tracks listed in scan order: a click on the race's
    track, which the menus never start by themselves, plays it at once; the
    filter, typed "low", leaves the one track whose name holds it, and a click
    on that row plays it."""
    for name, (tone, _) in PICK_TRACKS.items():
        path = os.path.join(folder, "Music", name + ".wav")
        os.makedirs(os.path.dirname(path), exist_ok=True)
        make_tone(path, 120, tone)
    with open(os.path.join(folder, "zyn.x86.ini"), "w") as ini:
        ini.write('[core]\nplaylist = "Music"\n\n[trax]\n')
        for name, (_, tag) in PICK_TRACKS.items():
            ini.write(f'{name}.wav = "{tag}"\n')
    capture = os.path.join(folder, "audio.raw")
    run = run_host(build, folder, f"""
        wait 1 frames
        package FrontEnd.fng
        flow 3
        wait until sound
        wait until captured 1000 ms
        {OPEN_PLAYLIST}
        {MOUSE_AWAY}
        screenshot listed.png
        click 150 {FIRST_ROW_Y}    # High - Race
        wait until tone 660
        wait until captured 1000 ms
        click 150 37               # the filter field
        type low
        {MOUSE_AWAY}
        screenshot filtered.png
        click 150 {FIRST_ROW_Y}    # the one row left
        wait until tone 330
        wait until captured 1000 ms
    """, env={"ZYN_AUDIO_CAPTURE": capture})
    started(run)
    listed_image, filtered_image = (read_png(os.path.join(folder, name))
                                    for name in ["listed.png", "filtered.png"])
    listed, filtered = list_rows(listed_image), list_rows(filtered_image)
    # The names differ in length: each row is as wide as its own.
    widths = [right - left for _, _, left, right in listed]
    lengths = [len(name) for name in PICK_TRACKS]
    check(len(widths) == 3 and all(abs(widths[i] - widths[0] - 7 * (lengths[i] - lengths[0])) <= 2
                                   for i in range(3)),
          f"the rows are {widths} pixels wide, not those of {list(PICK_TRACKS)}", run)
    check(len(filtered) == 1 and drawn_at(listed_image, listed[1], filtered_image,
                                          filtered[0][2], filtered[0][0]),
          f"the filter left the rows {filtered}, not Low - Menu alone", run)
    heard = tones_in_turn(captured_sound(capture), {tone: None for tone, _ in PICK_TRACKS.values()})
    check(len(heard) == 3 and heard[0] in (330, 495) and heard[1:] == [660, 330],
          f"heard {heard}, not a track of the menus, the race's track, then Low", run)


SCENARIOS = [a_long_playlist_opens_at_the_track_playing_and_reaches_its_end,
             a_click_or_the_filter_picks_the_track_heard_next]

if __name__ == "__main__":
    sys.exit(run_scenarios(SCENARIOS))
