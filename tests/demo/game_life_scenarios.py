#!/usr/bin/env python3
"""A real game's life after its first frames, played by the demo host: the
player minimises and restores it; it loads a second render library; it makes
its device, swap chain or window anew; it renders into textures in scenes of
its own; it resets while the overlay's fonts are still being built; it drags
with the mouse; its throwaway devices are refused for a while; and a message
box of ours comes up over it. The overlay and the music must live through
each.

    game_life_scenarios.py --build BUILD_DIR SCENARIO
"""
import os
import shutil
import sys

from scenario_support import (FONT_FILES, captured_sound, check, frequency, loud_part,
                              make_tone, run_host, run_scenarios)

TONE = 440
# The menu bar spans the window.
SHOW_OVERLAY = """
    press F11
    wait until drawn 795 5
"""


def make_song(folder, seconds=60):
    path = os.path.join(folder, "Music", "Band - Song.wav")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    make_tone(path, seconds, TONE)


def started_cleanly(run, what):
    check(run.code == 0 and run.records("startup") == [["0x0"]], f"{what}: the run failed", run)
    check(run.records("messagebox") == [], f"{what}: a message box appeared", run)


def music_heard(run, capture, what, seconds=1.0):
    music = loud_part(captured_sound(capture))
    check(len(music) > seconds * 44100 and abs(frequency(music) - TONE) < 20,
          f"{what}: {len(music) / 44100:.2f} s of {frequency(music):.0f} Hz", run)


def case_folder(folder, name):
    path = os.path.join(folder, name)
    os.mkdir(path)
    return path


def minimised_game_comes_back(build, folder):
    """The player minimises the game and clicks its taskbar button; maximises
    it and double-clicks its title: each time it comes back, and the overlay
    still answers F11. Only the window menu's key (SC_KEYMENU) is kept from
    the game."""
    run = run_host(build, folder, """
        wait until subclassed
        minimize
        wait until minimized
        restore                # the taskbar button
        wait until restored
        maximize
        wait until maximized
        restore                # a double click on the title
        wait until restored
        syscommand 0xF100      # Alt alone: the window menu
    """ + SHOW_OVERLAY, options=["--api", "d3d9", "--system-commands"], game=None)
    started_cleanly(run, "minimise and restore")
    check(run.records("syscommand") == [["0xf020"], ["0xf120"], ["0xf030"], ["0xf120"]],
          "the game did not get exactly its system commands", run)


def overlay_beside_a_second_render_library(build, folder):
    """A Direct3D 11 game with d3d9.dll loaded too, and an OpenGL game with
    d3d11.dll loaded too (a video player's, a tool's): the hooks of the API
    the game presents with draw the overlay, and the music plays."""
    for api, second in [("d3d11", "d3d9.dll"), ("opengl", "d3d11.dll")]:
        what = f"{api} with {second}"
        game_folder = case_folder(folder, api)
        make_song(game_folder)
        capture = os.path.join(game_folder, "audio.raw")
        run = run_host(build, game_folder,
                       "wait until sound\n" + SHOW_OVERLAY + "wait until captured 1000 ms\n",
                       options=["--api", api, "--load-module", second], game=None,
                       env={"ZYN_AUDIO_CAPTURE": capture})
        started_cleanly(run, what)
        check(run.records("module") == [[second, "loaded"]], f"{what}: not loaded", run)
        music_heard(run, capture, what, seconds=0.5)


def device_and_window_made_anew(build, folder):
    """In the middle of a track the game makes its Direct3D 9 device anew: the
    overlay moves to the new device, answers F11 there, and lets go of the old
    one; then the game destroys its window and makes another: the overlay
    takes the new window. The music plays on throughout."""
    make_song(folder)
    capture = os.path.join(folder, "audio.raw")
    run = run_host(build, folder, """
        wait until tone 440
    """ + SHOW_OVERLAY + """
        recreate-device
        wait until drawn 795 5     # on the new device
        press F11
        wait until clear 795 5     # F11 still reaches the overlay
        recreate-window
        wait until subclassed      # the new window
    """ + SHOW_OVERLAY + """
        wait until tone 440
        wait until captured 2500 ms  # the two seconds checked, whatever the steps before took
    """, options=["--api", "d3d9"], game=None, env={"ZYN_AUDIO_CAPTURE": capture})
    started_cleanly(run, "device and window made anew")
    check(run.records("old-device") == [["0"]], "the old device is still referenced", run)
    music_heard(run, capture, "device and window made anew", seconds=2)


def one_overlay_frame_per_presented_frame(build, folder):
    """A Direct3D 9 game draws two scenes into textures before the scene of
    its back buffer: the overlay is drawn into the picture and into neither
    texture."""
    run = run_host(build, folder, "wait 1 frames\n" + SHOW_OVERLAY + "wait 3 frames\n",
                   options=["--api", "d3d9", "--texture-scenes", "2"], game=None)
    started_cleanly(run, "texture scenes")
    check(run.records("texture-scenes") == [["clean"]], "the overlay was drawn into a texture",
          run)


def swap_chain_made_anew_with_the_flip_model(build, folder):
    """A Direct3D 11 game with the overlay shown tests a Present, which shows
    nothing and gets nothing drawn; lets go of its swap chain and makes a
    flip-model one for the same window, which needs the old one gone; then
    makes its device anew. The overlay draws on each and holds nothing of the
    old ones."""
    run = run_host(build, folder, "wait 1 frames\n" + SHOW_OVERLAY + """
        present-test
        new-swap-chain
        wait until drawn 795 5
        recreate-device
        wait until drawn 795 5
    """, options=["--api", "d3d11"], game=None)
    started_cleanly(run, "swap chain made anew")
    check(run.records("present-test") == [["0x0", "clean"]],
          "the overlay was drawn for a test Present", run)
    check(run.records("swap-chain") == [["0x0", "0", "0"]],
          "the old swap chain or its back buffer was still referenced, or the flip-model one "
          "was refused", run)
    check(run.records("old-device") == [["0"]], "the old device is still referenced", run)


def reset_while_the_fonts_are_built(build, folder):
    """The plug-in is loaded into the running game, which resets its device
    on the overlay's first frame, while the overlay's fonts are still being
    rasterised for the tens of thousands of kanji and hangul of its track
    names: the reset goes through without them, and the control window then
    draws its text once they are there."""
    os.makedirs(os.path.join(folder, "Music"))
    tone = os.path.join(folder, "tone.wav")
    make_tone(tone, 0.1, TONE)
    # The unified ideographs, their first extension and the Hangul syllables,
    # 80 to a name: 240 bytes, where Linux allows 255.
    blocks = [(0x3400, 0x4DC0), (0x4E00, 0xA000), (0xAC00, 0xD7A4)]
    text = "".join(chr(code) for first, end in blocks for code in range(first, end))
    for start in range(0, len(text), 80):
        shutil.copy(tone, os.path.join(folder, "Music", f"{text[start:start + 80]}.wav"))
    fonts = os.path.join(folder, "zyn", "fonts")
    os.makedirs(fonts)
    for source, name in FONT_FILES:
        shutil.copy(source, os.path.join(fonts, name))
    run = run_host(build, folder, """
        wait until subclassed      # the overlay's first frame
        reset
    """ + SHOW_OVERLAY, options=["--api", "d3d9", "--plugin-late", "2"], game=None,
                   host="zyn_demo_host_utf8.exe")
    started_cleanly(run, "reset while the fonts are built")
    check(run.records("reset") == [["0x0"]], "the reset failed", run)


def mouse_capture_stays_the_games(build, folder):
    """A game that drags with the mouse, its window on a thread of its own:
    with the control window hidden and shown, the game holds its capture at
    its own button-up and loses it only by its own release; a lost capture,
    at which it waits for its render thread, never hangs."""
    run = run_host(build, folder, """
        wait until subclassed
        click 400 300              # hidden
        wait 3 frames
    """ + SHOW_OVERLAY + """
        click 400 300              # shown, away from the control window
        wait 3 frames
    """, options=["--api", "d3d9", "--capture-mouse", "--window-thread"], game=None)
    started_cleanly(run, "mouse capture")
    seen = [line[0] if len(line) == 1 else f"{line[0]} {line[1]}" for line in run.lines
            if line[0] in ("button-up", "capture-changed", "frame-wait")]
    expected = ["button-up captured", "capture-changed", "frame-wait ok"] * 2
    check(seen == expected, f"the game saw {seen}, not {expected}", run)


def refused_detection_is_tried_again(build, folder):
    """The plug-in's throwaway devices are refused for three seconds from the
    start (a game switching to full screen at that moment): the detection is
    tried again, and the overlay comes with the music."""
    make_song(folder, seconds=30)
    capture = os.path.join(folder, "audio.raw")
    run = run_host(build, folder, "wait until subclassed\n" + SHOW_OVERLAY + "wait until sound\n",
                   options=["--api", "d3d9", "--refuse-devices", "3000"], game=None,
                   env={"ZYN_AUDIO_CAPTURE": capture})
    started_cleanly(run, "refused devices")


def message_boxes_leave_the_game_alone(build, folder):
    """No sound device can be opened: the "ZYN BASS" box comes up, and while it
    is up the game's window stays enabled and its frames go on."""
    make_song(folder, seconds=5)
    run = run_host(build, folder, "wait 1 frames\nwait until message-box\n",
                   options=["--api", "d3d9"], game=None,
                   env={"SDL_AUDIODRIVER": "no-such-driver"})
    check(run.code == 0 and run.records("startup") == [["0x0"]], "the run failed", run)
    boxes = run.records("box-over-game")
    check(boxes and all(box[0] == "ZYN BASS" for box in boxes), f"the boxes were {boxes}", run)
    check(all(box[1:] == ["1", "1"] for box in boxes),
          "the game's window was disabled, or its frames stopped, under a box", run)


SCENARIOS = [minimised_game_comes_back, overlay_beside_a_second_render_library,
             device_and_window_made_anew, one_overlay_frame_per_presented_frame,
             swap_chain_made_anew_with_the_flip_model, reset_while_the_fonts_are_built,
             mouse_capture_stays_the_games, refused_detection_is_tried_again,
             message_boxes_leave_the_game_alone]

if __name__ == "__main__":
    sys.exit(run_scenarios(SCENARIOS))
