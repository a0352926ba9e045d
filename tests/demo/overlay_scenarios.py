#!/usr/bin/env python3
"""Overlay and music scenarios: the first frame starts the player and the
control window in every render API; F11, the window's controls, its fonts
and a device reset, checked in the screenshots and the captured sound.

    overlay_scenarios.py --build BUILD_DIR SCENARIO
"""
import os
import shutil
import sys

from scenario_support import (BUILT_IN_ADVANCE, CLEAR_COLOUR, FONT_FILES, GRID, MENU_BAR,
                              captured_sound, check, clear_everywhere, frequency, ink_mask,
                              loud_part, make_tone, median, menu_bar_height, pixel,
                              read_png, run_host, run_scenarios, steady_tones, text_lines,
                              track_keys)


OVERLAY_SCRIPT = """
    wait 1 frames              # the first frame sets the overlay and the player up
    package LS_EAlogo.fng
    package FrontEnd.fng
    flow 3
    wait until tone 440
    wait until captured 1500 ms  # the second of music checked, past the track's fade in
    screenshot hidden.png
    press F11
    wait until drawn 795 5     # the menu bar spans the window
    screenshot shown.png
    down F11
    repeat F11 5
    up F11
    wait until clear 795 5
    screenshot held.png
    press alt+enter
    syscommand 0xF100
    syscommand 0xF020
"""


def overlay_and_music(build, folder, api):
    """The first frame starts the player and the overlay: after the intro movie
    and a menu package music is heard; F11 shows and hides the control window,
    a held F11 toggles once; F11 and SC_MINIMIZE reach the game, Alt+Enter and
    SC_KEYMENU do not."""
    os.makedirs(os.path.join(folder, "Music"))
    make_tone(os.path.join(folder, "Music", "Band - Song.wav"), 20, 440)
    capture = os.path.join(folder, "audio.raw")
    run = run_host(build, folder, OVERLAY_SCRIPT, options=["--api", api],
                   env={"ZYN_AUDIO_CAPTURE": capture})
    check(run.code == 0 and run.records("startup") == [["0x0"]], f"{api}: start-up failed", run)
    check(run.records("messagebox") == [], f"{api}: a message box appeared", run)
    hidden, shown, held = (read_png(os.path.join(folder, name))
                           for name in ["hidden.png", "shown.png", "held.png"])
    check(clear_everywhere(hidden, GRID + MENU_BAR), f"{api}: overlay drawn while hidden", run)
    drawn = sum(1 for point in MENU_BAR if pixel(shown, *point) != CLEAR_COLOUR)
    check(drawn > len(MENU_BAR) // 4, f"{api}: no menu bar after F11 ({drawn} pixels)", run)
    check(clear_everywhere(held, GRID + MENU_BAR), f"{api}: a held F11 toggled more than once",
          run)
    keys = run.records("key")
    check(["WM_KEYDOWN", "0x7a", "0x570001"] in keys, f"{api}: F11 did not reach the game", run)
    check(not [key for key in keys if key[:2] == ["WM_SYSKEYDOWN", "0xd"]],
          f"{api}: Alt+Enter reached the game", run)
    check(run.records("syscommand") == [["0xf020"]], f"{api}: wrong system commands", run)
    music = loud_part(captured_sound(capture))
    check(len(music) > 44100, f"{api}: less than a second of music heard ({len(music)})", run)
    check(abs(frequency(music) - 440) < 20, f"{api}: heard {frequency(music):.0f} Hz", run)


def overlay_and_music_d3d9(build, folder):
    overlay_and_music(build, folder, "d3d9")


def overlay_and_music_d3d10(build, folder):
    overlay_and_music(build, folder, "d3d10")


def overlay_and_music_d3d11(build, folder):
    overlay_and_music(build, folder, "d3d11")


def overlay_and_music_opengl(build, folder):
    overlay_and_music(build, folder, "opengl")


def overlay_and_music_d3d8(build, folder):
    overlay_and_music(build, folder, "d3d8")


def overlay_and_music_d3d7(build, folder):
    overlay_and_music(build, folder, "d3d7")


def overlay_survives_d3d9_reset(build, folder):
    """A device reset goes through the game's Reset once, with its result, and
    the overlay draws again afterwards."""
    run = run_host(build, folder, """
        wait 1 frames
        press F11
        wait until drawn 795 5
        reset
        wait until drawn 795 5
        screenshot after-reset.png
    """, options=["--api", "d3d9"])
    check(run.code == 0 and run.records("startup") == [["0x0"]], "start-up failed", run)
    check(run.records("reset") == [["0x0"]], "the reset failed", run)
    image = read_png(os.path.join(folder, "after-reset.png"))
    drawn = sum(1 for point in MENU_BAR if pixel(image, *point) != CLEAR_COLOUR)
    check(drawn > len(MENU_BAR) // 4, f"no menu bar after the reset ({drawn} pixels)", run)
    check(clear_everywhere(image, [(x, y) for x, y in GRID if y > 200]),
          "the picture below the overlay is not the game's", run)


CONTROL_WINDOW_TRACKS = {330: "Low", 495: "Mid - Tone", 660: "Live\\Band - High Tone"}


def control_window_drives_music(build, folder):
    """Skip, clicked in the Actions menu, changes the tone heard and the
    Listening line; dragging the volume slider to its end raises the level from
    the default 25 to 100; the Playlist menu lists every track by its display
    name, sub-folder included, in the order of the scan."""
    for tone, name in CONTROL_WINDOW_TRACKS.items():
        path = os.path.join(folder, "Music", *name.split("\\")) + ".wav"
        os.makedirs(os.path.dirname(path), exist_ok=True)
        # Longer than the run on a busy machine: no track ends by itself.
        make_tone(path, 120, tone)
    capture = os.path.join(folder, "audio.raw")
    run = run_host(build, folder, """
        wait 1 frames
        package LS_EAlogo.fng
        package FrontEnd.fng
        flow 3
        wait until sound
        wait until captured 1500 ms  # the first track's fade in, then its level
        press F11
        wait until drawn 795 5     # the menu bar
        click 36 10                # Actions
        wait until drawn 29 77     # its Skip button
        screenshot before-skip.png
        click 29 77                # Skip
        wait until other-tone
        screenshot after-skip.png
        wait until captured 1200 ms  # the new track's fade in, then its level
        drag 89 53 130 53          # the volume slider, from its grab past its end
        wait until sound 6000      # 25 to 100 makes it about 4 times louder
        wait until captured 600 ms
        mouse 104 10               # Playlist, taking over from the open Actions
        wait until clear 29 77     # Actions closed
        mouse 600 400
        wait until drawn 601 406   # the cursor Dear ImGui draws, moved away
        screenshot playlist.png
    """, options=["--api", "d3d9"], env={"ZYN_AUDIO_CAPTURE": capture})
    check(run.code == 0 and run.records("startup") == [["0x0"]], "start-up failed", run)
    check(run.records("messagebox") == [], "a message box appeared", run)

    blocks = steady_tones(captured_sound(capture), CONTROL_WINDOW_TRACKS)
    order = [tone for i, (tone, _) in enumerate(blocks) if i == 0 or blocks[i - 1][0] != tone]
    check(len(order) == 2, f"heard the tones {order}, not one and then another", run)
    first, second = order
    quiet = median([level for tone, level in blocks if tone == first])
    after_skip = [level for tone, level in blocks if tone == second]
    # Past the new track's half-second fade in.
    check(0.85 < median(after_skip[5:10]) / quiet < 1.15, "Skip changed the level", run)
    raised = median(after_skip[-5:]) / quiet
    check(3.6 < raised < 4.4, f"the level rose {raised:.2f} times, not 4 (25 to 100)", run)

    # Both lines end in " on Music": their right edges differ by the names' lengths.
    edges = [text_lines(read_png(os.path.join(folder, shot)), 140, 2, 800, 18)[0][3]
             for shot in ["before-skip.png", "after-skip.png"]]
    names = [CONTROL_WINDOW_TRACKS[first], CONTROL_WINDOW_TRACKS[second]]
    check(edges[1] - edges[0] == BUILT_IN_ADVANCE * (len(names[1]) - len(names[0])),
          f"the Listening line does not follow the tones heard, {names}: ends at {edges}", run)

    listed = text_lines(read_png(os.path.join(folder, "playlist.png")), 60, 22, 400, 200)
    expected = [key[:-len(".wav")] for key in track_keys(folder)]
    check(sorted(expected) == sorted(CONTROL_WINDOW_TRACKS.values()),
          f"the configuration lists {expected}", run)
    widths = [right - left for _, _, left, right in listed]
    check(len(widths) == len(expected) and all(
        abs((widths[i] - widths[0]) - BUILT_IN_ADVANCE * (len(name) - len(expected[0]))) <= 3
        for i, name in enumerate(expected)),
        f"the Playlist lines are {widths} pixels wide, not those of {expected}", run)


def fonts_draw_latin_kana_kanji(build, folder):
    """With the three font files, a track named in Latin, kana and kanji is
    drawn with real glyphs: two names that only swap their kana and kanji
    differ on screen after a common Latin start. Without them the built-in font
    draws both alike, with its fallback mark. The host runs with UTF-8 as its
    ANSI code page, so that the names reach the plug-in whole."""
    drawn = {}
    for with_fonts in [True, False]:
        game = os.path.join(folder, "with-fonts" if with_fonts else "without-fonts")
        for name in ["Band - かな漢字", "Band - 漢字かな"]:
            path = os.path.join(game, "Music", name + ".wav")
            os.makedirs(os.path.dirname(path), exist_ok=True)
            make_tone(path, 1, 330)
        if with_fonts:
            fonts = os.path.join(game, "zyn", "fonts")
            os.makedirs(fonts)
            for source, name in FONT_FILES:
                shutil.copy(source, os.path.join(fonts, name))
        run = run_host(build, game, """
            wait 1 frames
            press F11
            wait until drawn 795 5     # the menu bar
            click 100 10               # Playlist
            wait until drawn 105 32    # its menu
            mouse 600 400
            wait until drawn 601 406   # the cursor Dear ImGui draws, moved away
            screenshot playlist.png
        """, options=["--api", "d3d9"], host="zyn_demo_host_utf8.exe")
        check(run.code == 0 and run.records("startup") == [["0x0"]], "start-up failed", run)
        image = read_png(os.path.join(game, "playlist.png"))
        lines = text_lines(image, 60, menu_bar_height(image) + 2, 400, 200)
        check(len(lines) == 2, f"fonts {with_fonts}: {len(lines)} lines in the Playlist", run)
        width = min(right - left for _, _, left, right in lines) + 1
        first, second = (ink_mask(image, line, width) for line in lines)
        differ = [x for x in range(width) if any(row[x] != other[x]
                                                  for row, other in zip(first, second))]
        drawn[with_fonts] = (menu_bar_height(image), differ, lines, run)
    bar, differ, lines, run = drawn[True]
    check(bar > drawn[False][0], f"the 18-pixel font is not used: menu bar {bar} pixels", run)
    # "Band - " is about 50 pixels wide in the 18-pixel font.
    check(differ and differ[0] > 40,
          f"kana and kanji not drawn apart after the Latin start: {differ[:5]} {lines}", run)
    _, differ, lines, run = drawn[False]
    check(not differ, f"without fonts the names differ on screen: {lines}", run)


SCENARIOS = [overlay_and_music_d3d9, overlay_and_music_d3d10, overlay_and_music_d3d11,
             overlay_and_music_opengl, overlay_and_music_d3d8, overlay_and_music_d3d7,
             overlay_survives_d3d9_reset, control_window_drives_music, fonts_draw_latin_kana_kanji]

if __name__ == "__main__":
    sys.exit(run_scenarios(SCENARIOS))
