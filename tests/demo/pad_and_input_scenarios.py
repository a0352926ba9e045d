#!/usr/bin/env python3
"""The control window from the pad, and what it takes is the window's alone,
with the sound captured: the pad's chord shows the window, the D-pad and A
reach Skip, the right shoulder skips, B closes the menu and the window, and
the game's own pad reads nothing pressed meanwhile; typing into the
Playlist's filter and a click on a row reach neither the game's window nor
its DirectInput nor GetAsyncKeyState; a game that takes Raw Input without
its window's messages still gets a working window.

The pad is the tests' own XInput DLL (demo/stand_in_xinput.cpp), beside the
host as the game's xinput1_3.dll; keys and clicks come through the system,
as a player's (the host's --real-input).

    pad_and_input_scenarios.py --build BUILD_DIR SCENARIO
"""
import os
import shutil
import sys

from scenario_support import (CLEAR_COLOUR, captured_sound, check, make_tone, pixel, read_png,
                              run_host, run_scenarios, tones_in_turn)

TONES = {"Alpha High": 550, "Beta Low": 330, "Gamma Mid": 440}
MENU_BAR = (795, 5)
ACTIONS = (36, 10)
PLAYLIST = (100, 10)
SKIP = (29, 77)
FILTER = (130, 33)
FIRST_ROW = (130, 56)
OUTSIDE = (400, 400)
# Scan codes (DIK_*) and virtual keys of the letters typed.
TYPED = "low"
TYPED_SCAN_CODES = {0x26, 0x18, 0x11}
TYPED_KEYS = {ord(c.upper()) for c in TYPED}


OPEN_PLAYLIST = f"""
    press F11
    wait until drawn {MENU_BAR[0]} {MENU_BAR[1]}
    click {PLAYLIST[0]} {PLAYLIST[1]}
    wait until drawn {FIRST_ROW[0]} {FIRST_ROW[1]}
    wait until captured 500 ms # the menu settled
"""


def make_music(folder):
    """Tone files longer than any run: no track ends by itself."""
    os.makedirs(os.path.join(folder, "Music"), exist_ok=True)
    for name, tone in TONES.items():
        make_tone(os.path.join(folder, "Music", name + ".wav"), 180, tone)


def play(build, folder, script, options, pad=False):
    """Runs the host in universal mode, music from the first frame on."""
    make_music(folder)
    if pad:
        shutil.copy(os.path.join(build, "stand_in", "xinput1_3.dll"), folder)
        options = options + ["--pad"]
    capture = os.path.join(folder, "audio.raw")
    run = run_host(build, folder, f"""
        wait 1 frames
        wait until sound
        wait until captured 1000 ms
        {script}
    """, options=["--api", "d3d9", *options], game=None, env={"ZYN_AUDIO_CAPTURE": capture})
    check(run.records("timeout") == [], "a state waited for never came", run)
    check(run.code == 0 and run.records("startup") == [["0x0"]], "start-up failed", run)
    heard = tones_in_turn(captured_sound(capture), set(TONES.values()))
    print(f"heard {heard}")
    return run, heard


def between(run, first, last):
    """The records from the mark `first` to the mark `last`."""
    lines = [line for line in run.lines]
    start = lines.index(["mark", first])
    end = lines.index(["mark", last]) if last else len(lines)
    return lines[start + 1:end]


def pad_press(buttons):
    """Buttons held until the plug-in has read them, then let go until it has
    read that too."""
    return f"""
        pad {buttons}
        wait until pad-read
        pad none
        wait until pad-read
    """


def then_next_track(step):
    return f"""
        {step}
        wait until other-tone
        wait until captured 1000 ms
    """


def cursor_box(image):
    """The box of the pad's amber cursor in a picture; None without one."""
    points = [(x, y) for y in range(0, 200) for x in range(0, 320)
              if (lambda p: p[0] > 200 and 150 < p[1] < 230 and p[2] < 100)(pixel(image, x, y))]
    if not points:
        return None
    return (min(x for x, _ in points), min(y for _, y in points),
            max(x for x, _ in points), max(y for _, y in points))


def the_pad_opens_the_window_skips_and_closes_it(build, folder):
    """The chord shows the window with the pad's cursor on its first menu; the
    D-pad and A reach Skip, and the next track is heard; the right shoulder
    skips; B closes the menu, then the window. Meanwhile the game's own
    XInputGetState reads its pad connected with nothing pressed; once the
    window hides, it reads the pad again."""
    run, heard = play(build, folder, f"""
        pad ls+rs
        wait until pad-read
        wait until drawn {MENU_BAR[0]} {MENU_BAR[1]}
        pad none
        wait until pad-read
        mark shown
        screenshot shown.png
        {pad_press("down")}        # the Actions menu opens, the cursor on the volume
        wait until drawn {SKIP[0]} {SKIP[1]}
        wait until captured 500 ms # the menu settled
        {pad_press("down")}        # Pause
        {pad_press("left")}        # Skip
        screenshot skip.png
        {then_next_track(pad_press("a"))}
        {then_next_track(pad_press("rb"))}
        {pad_press("b")}           # the menu closes
        wait until clear {SKIP[0]} {SKIP[1]}
        {pad_press("b")}           # the window hides
        wait until clear {MENU_BAR[0]} {MENU_BAR[1]}
        mark hidden
        pad a
        wait until game-pad a
        pad none
    """, [], pad=True)
    shown, skip = (read_png(os.path.join(folder, name)) for name in ["shown.png", "skip.png"])
    at_actions, at_skip = cursor_box(shown), cursor_box(skip)
    check(at_actions and at_actions[0] <= ACTIONS[0] <= at_actions[2],
          f"the pad's cursor is not on Actions when the chord shows the window: {at_actions}", run)
    check(at_skip and at_skip[0] <= SKIP[0] <= at_skip[2] and at_skip[1] <= SKIP[1] <= at_skip[3],
          f"the pad's cursor is not on Skip: {at_skip}", run)
    check(len(heard) == 3 and len(set(heard)) == 3,
          f"heard {heard}: not two tracks more, after A on Skip and the right shoulder", run)
    read_while_shown = [line[1] for line in between(run, "shown", "hidden") if line[0] == "game-pad"]
    check(read_while_shown and set(read_while_shown) == {"0x0"},
          f"the game read its pad while the window showed: {read_while_shown}", run)
    packets = [line[2] for line in between(run, "shown", "hidden") if line[0] == "game-pad"]
    check(len(set(packets)) > 1, f"the pad's packet number stood still: {packets}", run)
    read_after = [line[1] for line in between(run, "hidden", None) if line[0] == "game-pad"]
    check("0x1000" in read_after, f"the game did not read A once the window hid: {read_after}", run)


def typing_into_the_filter_reaches_the_window_alone(build, folder):
    """Typed into the Playlist's filter, the letters narrow the list, whose
    first row then plays; the game's window procedure, its DirectInput
    keyboard and its GetAsyncKeyState see none of them."""
    run, heard = play(build, folder, f"""
        {OPEN_PLAYLIST}
        click {FILTER[0]} {FILTER[1]}
        mark typing
        type {TYPED}
        wait until captured 500 ms # typed and drawn
        click {FIRST_ROW[0]} {FIRST_ROW[1]}
        mark typed
        wait until tone {TONES["Beta Low"]}
        wait until captured 1000 ms
    """, ["--real-input", "--dinput", "keyboard", "--async-keys"])
    check(heard[-1:] == [TONES["Beta Low"]], f"heard {heard}: the filter did not narrow the list",
          run)
    typing = between(run, "typing", "typed")
    keys = {int(line[2], 16) for line in typing if line[0] == "key"}
    check(not keys & TYPED_KEYS and run.records("typed") == [],
          f"the game's window got typed keys {sorted(keys)}, text {run.records('typed')}", run)
    scan_codes = {int(line[1], 16) for line in typing if line[0] == "dinput-key"}
    check(not scan_codes & TYPED_SCAN_CODES,
          f"the game's DirectInput keyboard saw {sorted(scan_codes)}", run)
    async_keys = {int(line[1], 16) for line in typing if line[0] == "async-key"}
    check(not async_keys & TYPED_KEYS, f"GetAsyncKeyState saw {sorted(async_keys)}", run)


def a_click_on_a_row_reaches_the_window_alone(build, folder):
    """A click on a Playlist row plays its track, and reaches the game's
    window procedure neither as a button message nor through DirectInput's
    mouse, nor does the click on the menu's name that closes it; a click
    outside the window reaches both."""
    run, heard = play(build, folder, f"""
        {OPEN_PLAYLIST}
        mark row
        click {FIRST_ROW[0]} {FIRST_ROW[1]}
        wait until tone {TONES["Alpha High"]}
        click {PLAYLIST[0]} {PLAYLIST[1]}                # the menu closes
        wait until clear {FIRST_ROW[0]} {FIRST_ROW[1]}
        mark outside
        click {OUTSIDE[0]} {OUTSIDE[1]}
        wait until captured 500 ms
    """, ["--real-input", "--dinput", "mouse"])
    check(heard[-1:] == [TONES["Alpha High"]], f"heard {heard}: the row's track did not play", run)
    on_row = between(run, "row", "outside")
    check([line for line in on_row if line[0] in ("button", "dinput-button")] == [],
          f"the clicks on the row and the menu reached the game: {on_row}", run)
    outside = between(run, "outside", None)
    check(["button", "WM_LBUTTONDOWN", str(OUTSIDE[0]), str(OUTSIDE[1])] in outside,
          "the click outside the window did not reach the game's window", run)
    check(any(line[0] == "dinput-button" and line[1] == "0" for line in outside),
          "the click outside the window did not reach the game's DirectInput", run)


def raw_input_without_messages_still_drives_the_window(build, folder):
    """A game that registers Raw Input's mouse and keyboard with
    RIDEV_NOLEGACY gets no mouse or key messages: F11 still shows the window,
    and a click on Skip skips."""
    run, heard = play(build, folder, f"""
        press F11
        wait until drawn {MENU_BAR[0]} {MENU_BAR[1]}
        click {ACTIONS[0]} {ACTIONS[1]}
        wait until drawn {SKIP[0]} {SKIP[1]}
        wait until captured 500 ms # the menu settled
        {then_next_track(f"click {SKIP[0]} {SKIP[1]}")}
    """, ["--real-input", "--raw-input", "nolegacy"])
    check(run.records("key") == [] and run.records("button") == [],
          "the window got messages: the registration is not the one asked for", run)
    check(["0x7a", "make"] in run.records("raw-key"), "the game read no F11 from Raw Input", run)
    check(len(heard) == 2 and heard[0] != heard[1], f"heard {heard}: Skip did not skip", run)


SCENARIOS = [the_pad_opens_the_window_skips_and_closes_it,
             typing_into_the_filter_reaches_the_window_alone,
             a_click_on_a_row_reaches_the_window_alone,
             raw_input_without_messages_still_drives_the_window]

if __name__ == "__main__":
    sys.exit(run_scenarios(SCENARIOS))
