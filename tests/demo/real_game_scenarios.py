#!/usr/bin/env python3
"""Real games, played by the demo host: music in every game and in universal
mode, game 1 loading its menu before its first frame or while the library
is still being scanned, and the overlay where
games do what the plain host does not: a window on a thread of its own under
a storm of mouse moves, d3d10.dll beside a Direct3D 11 device, a Direct3D 9
device without a focus window, typed text in an ANSI window, a render API
loaded late, no target bound at Present, an API the overlay cannot draw
into, or whose frames never come, and sound of the game's own beside the
music.

    real_game_scenarios.py --build BUILD_DIR SCENARIO
"""
import os
import shutil
import sys
import time

from scenario_support import (FONT_FILES, captured_sound, check, frequency, loud_part, loudness,
                              make_tone, run_host, run_scenarios, steady_tones, tone_stretches)
from sound_capture import read_stream, stream_files

TRACKS = {330: "Low", 495: "Mid - Tone", 660: "Band - High Tone"}


def make_music(folder, tracks=TRACKS, seconds=30):
    for tone, name in tracks.items():
        path = os.path.join(folder, "Music", name + ".wav")
        os.makedirs(os.path.dirname(path), exist_ok=True)
        make_tone(path, seconds, tone)


def tones_in_order(capture, tracks=TRACKS):
    """The tracks' tones heard, each run of one tone once, in order."""
    blocks = steady_tones(captured_sound(capture), tracks)
    return [tone for i, (tone, _) in enumerate(blocks) if i == 0 or blocks[i - 1][0] != tone]


def first_sound_at(capture):
    """Seconds from the start of the audio output to the first sound, or None."""
    samples = captured_sound(capture)
    for start in range(0, len(samples) - 441, 441):
        if loudness(samples[start:start + 441]) > 1000:
            return start / 44100
    return None


def started_cleanly(run, what):
    check(run.code == 0 and run.records("startup") == [["0x0"]], f"{what}: start-up failed", run)
    check(run.records("messagebox") == [], f"{what}: a message box appeared", run)


def case_folder(folder, name):
    path = os.path.join(folder, name)
    os.mkdir(path)
    return path


# The first frame sets the overlay up; the menu bar spans the window.
SHOW_OVERLAY = """
    wait 1 frames
    press F11
    wait until drawn 795 5
"""


def music_in_every_game(build, folder):
    """Universal mode and the games without a package hook play from the first
    frame, nothing to release them, in each render API; Skip, clicked in the
    control window, changes the tone heard."""
    cases = [(None, "d3d9"), ("SPEED.exe", "d3d11"), ("NFSC.exe", "opengl")]
    for game, api in cases:
        what = f"{game or 'universal mode'} on {api}"
        game_folder = case_folder(folder, api)
        make_music(game_folder)
        capture = os.path.join(game_folder, "audio.raw")
        run = run_host(build, game_folder, """
            wait 1 frames
            wait until sound
            press F11
            wait until drawn 795 5     # the menu bar
            click 36 10                # Actions
            wait until drawn 29 77     # its Skip button
            click 29 77                # Skip
            wait until other-tone
            wait until captured 500 ms
        """, options=["--api", api], game=game, env={"ZYN_AUDIO_CAPTURE": capture})
        started_cleanly(run, what)
        heard = tones_in_order(capture)
        check(len(heard) >= 2, f"{what}: heard the tones {heard}, not one and then another", run)


def intro_movie_hold_in_game_1(build, folder):
    """Game 1 holds the music from its first frame until it loads a package
    that is not an intro movie."""
    make_music(folder, {440: "Band - Song"})
    capture = os.path.join(folder, "audio.raw")
    run = run_host(build, folder, """
        wait 1 frames
        package LS_EAlogo.fng
        wait until captured 2000 ms    # two seconds of the held output
        package FrontEnd.fng
        flow 3
        wait until tone 440
        wait until captured 500 ms
    """, env={"ZYN_AUDIO_CAPTURE": capture})
    started_cleanly(run, "game 1")
    start = first_sound_at(capture)
    check(start is not None and start >= 1.9, f"game 1: music at {start} s, before the menu", run)


def menu_before_the_first_frame_in_game_1(build, folder):
    """Game 1 loading its menu before its first frame (intro movies skipped)
    plays from that first frame, not from the next package it loads."""
    make_music(folder, {440: "Band - Song"})
    run = run_host(build, folder, """
        package FrontEnd.fng
        flow 3
        wait until tone 440
    """, env={"ZYN_AUDIO_CAPTURE": os.path.join(folder, "audio.raw")})
    started_cleanly(run, "game 1")


def menu_music_when_the_scan_outlasts_the_intro_in_game_1(build, folder):
    """Game 1 plays its intro and loads its menu while a large library is
    still being scanned (the test copy of the plug-in holds the scan until
    the game's menus): the menu gets its music, with no further package
    loaded."""
    make_music(folder, {440: "Band - Song"})
    run = run_host(build, folder, """
        wait until file zyn.x86.log Holding the scan
        package LS_EAlogo.fng
        package FrontEnd.fng
        flow 3
        wait until tone 440
        wait until captured 500 ms
    """, options=["--no-startup-wait"], plugin="zyn_faulty.x86.asi",
                   env={"ZYN_HOLD_SCAN": "1", "ZYN_WAIT_LIMIT": "60",
                        "ZYN_AUDIO_CAPTURE": os.path.join(folder, "audio.raw")})
    started_cleanly(run, "game 1")
    check(run.records("timeout") == [], "the menu's music never came", run)


def window_thread_under_mouse_storm(build, folder):
    """A game whose window procedure runs on a thread of its own gets mouse
    moves hammered at it while the overlay sets up on the render thread (the
    fonts make the set-up long): the game lives, and the overlay answers F11
    and a click from the window's thread."""
    make_music(folder, {440: "Band - Song"})
    fonts = os.path.join(folder, "zyn", "fonts")
    os.makedirs(fonts)
    for source, name in FONT_FILES:
        shutil.copy(source, os.path.join(fonts, name))
    capture = os.path.join(folder, "audio.raw")
    run = run_host(build, folder, """
        wait 10 frames             # the storm's end
        wait until sound
        press F11
        wait until drawn 795 5     # the menu bar
        click 36 12                # Actions
        wait until drawn 20 50     # its menu, with either font
    """, options=["--api", "d3d11", "--window-thread", "--mouse-storm", "10"], game=None,
                   env={"ZYN_AUDIO_CAPTURE": capture})
    started_cleanly(run, "window thread")
    storm = run.records("mouse-storm")
    check(storm and int(storm[0][0]) > 100, f"the storm posted {storm} moves", run)


def d3d10_module_in_a_d3d11_game(build, folder):
    """d3d10.dll is loaded, so the Direct3D 10 hook is bound, but the game
    presents with a Direct3D 11 device: the overlay draws with Direct3D 11,
    the game's bindings stay as they were, and the music plays."""
    make_music(folder, {440: "Band - Song"})
    capture = os.path.join(folder, "audio.raw")
    run = run_host(build, folder, SHOW_OVERLAY + "wait until sound\n",
                   options=["--api", "d3d11", "--load-module", "d3d10.dll"], game=None,
                   env={"ZYN_AUDIO_CAPTURE": capture})
    started_cleanly(run, "d3d10.dll in a Direct3D 11 game")
    check(run.records("module") == [["d3d10.dll", "loaded"]], "d3d10.dll not loaded", run)
    check(run.records("bindings-changed") == [["0"]], "the game's bindings changed", run)


def d3d9_device_without_focus_window(build, folder):
    """A windowed Direct3D 9 device made without a focus window: the overlay
    takes the device's window and answers F11."""
    run = run_host(build, folder, SHOW_OVERLAY, options=["--api", "d3d9", "--no-focus-window"],
                   game=None)
    started_cleanly(run, "no focus window")
    check(["WM_KEYDOWN", "0x7a", "0x570001"] in run.records("key"), "F11 missed the game", run)


def typed_text_reaches_an_ansi_window(build, folder):
    """Text typed into the game's ANSI window reaches its procedure in the
    system's ANSI code page, through the overlay's Unicode procedure."""
    cases = [("de_DE.UTF-8", "1252", "Jörg"), ("ru_RU.UTF-8", "1251", "Женя")]
    for locale, code_page, text in cases:
        game_folder = case_folder(folder, code_page)
        capture = os.path.join(game_folder, "audio.raw")
        run = run_host(build, game_folder, f"""
            wait 1 frames          # the overlay takes the window
            type {text}
            wait until captured 300 ms
        """, options=["--api", "d3d9"], game=None,
                       env={"LC_ALL": locale, "ZYN_AUDIO_CAPTURE": capture})
        started_cleanly(run, f"code page {code_page}")
        check(run.records("codepage") == [[code_page]], f"not code page {code_page}", run)
        typed = [field.encode("latin-1").decode("utf-8") for field in sum(run.records("typed"), [])]
        check(typed == [text], f"code page {code_page}: the game got {typed}, not {text}", run)


def render_api_loaded_late(build, folder):
    """The game loads its render API only when it makes its device, after the
    start-up (Direct3D 9, 8 and 7): the overlay binds once it is there, and
    the music plays."""
    for api in ["d3d9", "d3d8", "d3d7"]:
        game_folder = case_folder(folder, api)
        make_music(game_folder, {440: "Band - Song"})
        capture = os.path.join(game_folder, "audio.raw")
        run = run_host(build, game_folder, """
            wait until subclassed
            press F11
            wait until drawn 795 5     # the menu bar
            wait until sound
        """, options=["--api", api, "--render-late", "1000"], game=None,
                       env={"ZYN_AUDIO_CAPTURE": capture})
        started_cleanly(run, f"{api} loaded late")
        check(run.records("render") == [[api, "ok"]], f"{api}: the late renderer did not open",
              run)


def overlay_without_a_bound_target(build, folder):
    """The game leaves no target bound at Present: the overlay draws into the
    back buffer all the same and puts the game's bindings back, and after the
    game resized its buffers it draws into the new ones."""
    for api in ["d3d10", "d3d11"]:
        game_folder = case_folder(folder, api)
        run = run_host(build, game_folder, SHOW_OVERLAY + """
            reset
            wait until drawn 795 5
        """, options=["--api", api, "--unbind-targets"], game=None)
        started_cleanly(run, api)
        check(run.records("reset") == [["0x0"]], f"{api}: the game could not resize", run)
        check(run.records("bindings-changed") == [["0"]], f"{api}: the bindings changed", run)


def music_where_the_overlay_cannot_draw(build, folder):
    """No render API at all (a game drawing with something the overlay does not
    know), or one the overlay cannot draw into, or one it hooks but whose
    frames never come (d3d9.dll loaded by a library of the game's): the music
    plays on the game's window all the same, without a message. With no
    render API there used to be no music: but a player who put the plug-in in
    such a game still wants to hear it."""
    for module in [None, "vulkan-1.dll", "d3d9.dll"]:
        game_folder = case_folder(folder, module or "none")
        make_music(game_folder, {440: "Band - Song"}, seconds=5)
        capture = os.path.join(game_folder, "audio.raw")
        run = run_host(build, game_folder, """
            wait until tone 440
            wait until captured 1000 ms
        """, options=["--api", "none"] + (["--load-module", module] if module else []),
                       game=None, env={"ZYN_AUDIO_CAPTURE": capture})
        what = module or "no render API"
        started_cleanly(run, what)
        music = loud_part(captured_sound(capture))
        check(len(music) > 22050 and abs(frequency(music) - 440) < 20,
              f"{what}: {len(music) / 44100:.2f} s of {frequency(music):.0f} Hz", run)


def music_beside_the_games_own_sound(build, folder):
    """A game that plays sound of its own (through waveOut, from before the
    plug-in loads, as fast as its output lets it) and the music: each stream
    is kept apart, neither is ahead of the clock, and the music is heard
    whole in their mix."""
    make_music(folder, {440: "Band - Song"}, seconds=30)
    capture = os.path.join(folder, "audio.raw")
    began = time.monotonic()
    run = run_host(build, folder, """
        wait until tone 440
        wait until captured 3000 ms
    """, options=["--api", "d3d9", "--game-sound"], game=None,
                   env={"ZYN_AUDIO_CAPTURE": capture})
    took = time.monotonic() - began
    started_cleanly(run, "beside the game's sound")
    streams = [len(read_stream(name)) / 2 / 44100 for name, _ in stream_files(capture)]
    check(len(streams) == 2, f"streams of {streams} s, not the game's and the music's", run)
    check(max(streams) < took + 1, f"streams of {streams} s in a run of {took:.1f} s", run)
    stretches = tone_stretches(captured_sound(capture), [440])
    longest = max((blocks for _, _, blocks in stretches), default=0)
    check(longest >= 25, f"the music held for {longest / 10} s in the mix, not 2.5: {stretches}",
          run)


SCENARIOS = [music_in_every_game, intro_movie_hold_in_game_1,
             menu_before_the_first_frame_in_game_1,
             menu_music_when_the_scan_outlasts_the_intro_in_game_1, window_thread_under_mouse_storm,
             d3d10_module_in_a_d3d11_game, d3d9_device_without_focus_window,
             typed_text_reaches_an_ansi_window, render_api_loaded_late,
             overlay_without_a_bound_target, music_where_the_overlay_cannot_draw,
             music_beside_the_games_own_sound]

if __name__ == "__main__":
    sys.exit(run_scenarios(SCENARIOS))
