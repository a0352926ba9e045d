#!/usr/bin/env python3
"""The now-playing toast: the name of a track that starts, for a few seconds
in the bottom right corner, where the game has no banner of its own; never in
game 1, which has one, nor where the configuration turns it off.

    toast_scenarios.py --build BUILD_DIR SCENARIO
"""
import os
import sys

from scenario_support import (BUILT_IN_ADVANCE, CLEAR_COLOUR, GRID, MENU_BAR, check,
                              clear_everywhere, make_tone, pixel, read_png, run_host,
                              run_scenarios, text_lines)

NAME = "Band - Song"
# Inside the toast, by its bottom right corner; and the region it may take.
TOAST_CORNER = (780, 580)
TOAST_REGION = (300, 520, 790, 590)


def make_music(folder):
    os.makedirs(os.path.join(folder, "Music"))
    make_tone(os.path.join(folder, "Music", NAME + ".wav"), 30, 440)


def now_playing_toast_comes_and_goes(build, folder):
    """In universal mode, with the control window hidden, the track's name
    shows in the corner once the track starts and is gone a few seconds later."""
    make_music(folder)
    run = run_host(build, folder, f"""
        wait until drawn {TOAST_CORNER[0]} {TOAST_CORNER[1]}
        screenshot toast.png
        wait until clear {TOAST_CORNER[0]} {TOAST_CORNER[1]}
        screenshot after.png
    """, options=["--api", "d3d9"], game=None)
    check(run.code == 0 and run.records("startup") == [["0x0"]], "start-up failed", run)
    check(run.records("timeout") == [], "the toast did not come, or did not go", run)
    toast = read_png(os.path.join(folder, "toast.png"))
    check(clear_everywhere(toast, MENU_BAR), "the control window showed with the toast", run)
    lines = text_lines(toast, *TOAST_REGION)
    check(len(lines) == 1, f"lines of text in the corner: {lines}", run)
    top, bottom, left, right = lines[0]
    # The built-in font: every character takes the same advance.
    width = right - left + 1
    check((len(NAME) - 1) * BUILT_IN_ADVANCE < width <= len(NAME) * BUILT_IN_ADVANCE,
          f"the toast's text is {width} pixels wide, not the name's {len(NAME)} characters",
          run)
    check(clear_everywhere(read_png(os.path.join(folder, "after.png")), GRID),
          "something is left on the picture after the toast", run)


def no_toast_where_not_wanted(build, folder):
    """Game 1 announces tracks in its own banner; "toast" = "0" turns the toast
    off, and the key stays in the file. The control window, shown once the
    track is heard, is drawn with whatever toast there is."""
    cases = [("game 1", "SPEED2.exe", None),
             ("universal mode, toast off", None, '[core]\nplaylist = "Music"\ntoast = "0"\n')]
    for what, game, configuration in cases:
        case = os.path.join(folder, what.replace(" ", "_").replace(",", ""))
        os.makedirs(case)
        make_music(case)
        if configuration:
            with open(os.path.join(case, "zyn.x86.ini"), "w") as ini:
                ini.write(configuration)
        script = ("wait 1 frames\npackage FrontEnd.fng\nflow 3\n" if game else "") + """
            wait until sound
            press F11
            wait until drawn 795 5
            screenshot shown.png
        """
        run = run_host(build, case, script, options=["--api", "d3d9"], game=game,
                       env={"ZYN_AUDIO_CAPTURE": os.path.join(case, "audio.raw")})
        check(run.code == 0 and run.records("timeout") == [], f"{what}: the run failed", run)
        shown = read_png(os.path.join(case, "shown.png"))
        check(pixel(shown, *TOAST_CORNER) == CLEAR_COLOUR, f"{what}: a toast showed", run)
        if configuration:
            with open(os.path.join(case, "zyn.x86.ini")) as ini:
                check('toast = "0"' in ini.read(), f"{what}: the key left the file", run)


SCENARIOS = [now_playing_toast_comes_and_goes, no_toast_where_not_wanted]

if __name__ == "__main__":
    sys.exit(run_scenarios(SCENARIOS))
