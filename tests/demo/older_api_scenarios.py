#!/usr/bin/env python3
"""The control window in the older racing games, played by the demo host: a
game on Direct3D 8, one on Direct3D 7 presenting by a Blt into its window,
one on Direct3D 7 full screen, flipping; a Direct3D 8 game through a
wrapper that draws it with Direct3D 9; a DirectDraw game with no Direct3D
device, and one with an older device than Direct3D 7. The overlay draws
where it can, once per picture, and the music plays everywhere.

    older_api_scenarios.py --build BUILD_DIR SCENARIO
"""
import os
import shutil
import sys

from scenario_support import (CLEAR_COLOUR, GRID, MENU_BAR, captured_sound, check,
                              clear_everywhere, frequency, loud_part, make_tone, pixel, read_png,
                              run_host, run_scenarios, text_lines, tones_in_turn)

TRACKS = [(330, "Band - Low"), (495, "Band - Mid"), (660, "Band - High")]


def make_music(folder, seconds=120):
    os.makedirs(os.path.join(folder, "Music"), exist_ok=True)
    for tone, name in TRACKS:
        make_tone(os.path.join(folder, "Music", name + ".wav"), seconds, tone)


def log_lines(folder):
    path = os.path.join(folder, "zyn.x86.log")
    if not os.path.exists(path):
        return []
    with open(path, encoding="utf-8", errors="replace") as log:
        return log.read().splitlines()


def started(run, what):
    check(run.code == 0 and run.records("startup") == [["0x0"]], f"{what}: the run failed", run)
    check(run.records("timeout") == [], f"{what}: a wait timed out", run)
    check(run.records("messagebox") == [], f"{what}: a message box appeared", run)


def menu_bar_drawn(image):
    return sum(1 for point in MENU_BAR if pixel(image, *point) != CLEAR_COLOUR) > len(MENU_BAR) // 4


def control_window_through(build, folder, api, options, size, renderer):
    """The toast of the first track in the picture's corner; F11; a click on
    Actions and Skip, heard; the Playlist with every track; the device made
    anew, then reset, then the window made anew: the control window is drawn
    on each, and the music goes on."""
    width, height = size
    make_music(folder)
    capture = os.path.join(folder, "audio.raw")
    run = run_host(build, folder, f"""
        wait until drawn {width - 20} {height - 20}   # the first track's toast
        screenshot toast.png
        wait until steady 500 ms
        press F11
        wait until drawn 795 5     # the menu bar
        click 36 10                # Actions
        wait until drawn 29 77     # its Skip button
        click 29 77                # Skip
        wait until other-tone
        wait until captured 1000 ms
        mouse 104 10               # Playlist, taking over from the open Actions
        wait until clear 20 60     # the Actions menu closed, which the Playlist's does not cover
        wait until drawn 105 32    # the Playlist's menu
        mouse 600 400
        wait until drawn 601 406   # the cursor Dear ImGui draws, moved away
        screenshot playlist.png
        recreate-device
        wait until drawn 795 5     # on the new device
        press F11
        wait until clear 795 5     # F11 still reaches the overlay
        press F11
        reset
        wait until drawn 795 5     # after the reset
        screenshot after-reset.png
        press F11
        wait until clear 795 5
        recreate-window
        wait until subclassed      # the new window
        press F11
        wait until drawn 795 5     # in the new window
        wait until captured 1000 ms  # the music goes on
    """, options=["--api", api, *options], game=None, env={"ZYN_AUDIO_CAPTURE": capture})
    what = f"{api} {' '.join(options)}"
    started(run, what)
    check(f"[ INFO ] Overlay renderer: {renderer}" in log_lines(folder),
          f"{what}: the log does not name the renderer", run)
    toast = read_png(os.path.join(folder, "toast.png"))
    check((toast[0], toast[1]) == size, f"{what}: the picture is {toast[0]}x{toast[1]}", run)
    lines = text_lines(toast, width // 2, height - 80, width - 1, height - 1)
    check(len(lines) == 1, f"{what}: lines of the toast: {lines}", run)
    listed = text_lines(read_png(os.path.join(folder, "playlist.png")), 60, 22, 400, 200)
    check(len(listed) == len(TRACKS), f"{what}: the Playlist's rows: {listed}", run)
    check(run.records("old-device") == [["0"]], f"{what}: the old device is still referenced",
          run)
    check(run.records("reset") == [["0x0"]], f"{what}: the reset failed", run)
    check(menu_bar_drawn(read_png(os.path.join(folder, "after-reset.png"))),
          f"{what}: no menu bar after the reset", run)
    heard = tones_in_turn(captured_sound(capture), [tone for tone, _ in TRACKS])
    check(len(heard) == 2, f"{what}: heard {heard}, not a track and then the next", run)


def control_window_on_d3d8(build, folder):
    control_window_through(build, folder, "d3d8", [], (800, 600),
                           "Direct3D 8 (fixed function)")


def control_window_on_d3d7(build, folder):
    control_window_through(build, folder, "d3d7", [], (800, 600),
                           "Direct3D 7 (fixed function)")


def control_window_on_full_screen_d3d7(build, folder):
    """As on a windowed Direct3D 7 game, in an exclusive full-screen one that
    flips its primary surface (at the display's own size: Xvfb has no
    other)."""
    control_window_through(build, folder, "d3d7", ["--full-screen", "--size", "1280x1024"],
                           (1280, 1024), "Direct3D 7 (fixed function)")


def crop(image, box):
    left, top, right, bottom = box
    return [image[2][y][left * 3:right * 3] for y in range(top, bottom)]


# The toast and the open Playlist, in an 800x600 picture; both are drawn
# translucent, so that a second drawing shows.
TOAST_BOX = (500, 520, 800, 600)
PLAYLIST_BOX = (60, 20, 400, 120)


def a_d3d8_game_through_a_wrapper_to_d3d9(build, folder):
    """A Direct3D 8 game whose d3d8.dll draws it with Direct3D 9 (the tests'
    own stand-in for d3d8to9 and dxwrapper): both APIs are hooked, and the
    overlay is drawn once per picture, by Direct3D 8's renderer. The toast
    and the Playlist look as they do without the wrapper; the wrapper's
    Direct3D 9 device sees, between two presents, the game's scene and one
    more, and no draw of Direct3D 9's renderer."""
    script = """
        wait until drawn 780 580   # the toast
        screenshot toast.png
        press F11
        wait until drawn 795 5     # the menu bar
        click 100 10               # Playlist
        wait until drawn 105 32    # its menu
        mouse 600 400
        wait until drawn 601 406   # the cursor Dear ImGui draws, moved away
        screenshot playlist.png
        wait until captured 1000 ms
    """
    shots = {}
    for wrapped in [False, True]:
        what = "through the wrapper" if wrapped else "without a wrapper"
        case = os.path.join(folder, "wrapped" if wrapped else "alone")
        os.makedirs(os.path.join(case, "Music"))
        make_tone(os.path.join(case, "Music", "Band - Song.wav"), 60, 440)
        env = {"ZYN_AUDIO_CAPTURE": os.path.join(case, "audio.raw")}
        if wrapped:
            shutil.copy(os.path.join(build, "wrapper", "d3d8.dll"), case)
            env["ZYN_EXTRA_DLLOVERRIDES"] = "d3d8=n"
        run = run_host(build, case, script, options=["--api", "d3d8"], game=None, env=env)
        started(run, what)
        renderers = [line for line in log_lines(case) if "Overlay renderer" in line]
        check(renderers == ["[ INFO ] Overlay renderer: Direct3D 8 (fixed function)"],
              f"{what}: the log names the renderers {renderers}", run)
        music = loud_part(captured_sound(env["ZYN_AUDIO_CAPTURE"]))
        check(len(music) > 44100 and abs(frequency(music) - 440) < 20,
              f"{what}: the music was not heard", run)
        shots[wrapped] = (read_png(os.path.join(case, "toast.png")),
                          read_png(os.path.join(case, "playlist.png")), run)
    toast, playlist, run = shots[True]
    check("[ INFO ] Render API: Direct3D 9, hooks bound" in log_lines(run.folder),
          "Direct3D 9, which the wrapper draws with, was not hooked", run)
    check(run.records("wrapper") == [["2", "0"]],
          f"the wrapper's device saw (most scenes per picture, indexed draws) "
          f"{run.records('wrapper')}, not (2, 0)", run)
    alone_toast, alone_playlist, _ = shots[False]
    check(crop(toast, TOAST_BOX) == crop(alone_toast, TOAST_BOX),
          "the toast differs from the one drawn without the wrapper", run)
    check(crop(playlist, PLAYLIST_BOX) == crop(alone_playlist, PLAYLIST_BOX),
          "the Playlist differs from the one drawn without the wrapper", run)


# The device the game draws with, and the start of the log line that tells
# why there is no control window.
NO_CONTROL_WINDOW = [
    ("none", "DirectDraw presents pictures that no Direct3D device draws (a 2D game): no "
             "control window, the music plays"),
    ("3", "Direct3D device: IDirect3DDevice3, older than the Direct3D 7 the overlay draws "
          "into: no control window, the music plays"),
    ("2", "Direct3D device: IDirect3DDevice2, older than the Direct3D 7 the overlay draws "
          "into: no control window, the music plays"),
]


def music_where_directdraw_has_no_control_window(build, folder):
    """A DirectDraw game with no Direct3D device (a 2D game), and games on the
    older IDirect3DDevice3 and IDirect3DDevice2: the music plays, F11 draws
    nothing, no message box comes, and the log says why there is no control
    window."""
    for device, reason in NO_CONTROL_WINDOW:
        what = f"Direct3D device {device}"
        case = os.path.join(folder, device)
        os.makedirs(os.path.join(case, "Music"))
        make_tone(os.path.join(case, "Music", "Band - Song.wav"), 30, 440)
        capture = os.path.join(case, "audio.raw")
        run = run_host(build, case, f"""
            wait until tone 440
            wait until captured 1000 ms
            wait until file zyn.x86.log {reason}
            press F11
            wait 30 frames
            screenshot nothing.png
        """, options=["--api", "d3d7", "--d3d-device", device], game=None,
                       env={"ZYN_AUDIO_CAPTURE": capture})
        started(run, what)
        check(not [line for line in log_lines(case) if "Overlay renderer" in line],
              f"{what}: an overlay renderer was set up", run)
        check(clear_everywhere(read_png(os.path.join(case, "nothing.png")), GRID + MENU_BAR),
              f"{what}: something was drawn", run)
        music = loud_part(captured_sound(capture))
        check(len(music) > 44100 and abs(frequency(music) - 440) < 20,
              f"{what}: the music was not heard", run)


SCENARIOS = [control_window_on_d3d8, control_window_on_d3d7, control_window_on_full_screen_d3d7,
             a_d3d8_game_through_a_wrapper_to_d3d9, music_where_directdraw_has_no_control_window]

if __name__ == "__main__":
    sys.exit(run_scenarios(SCENARIOS))
