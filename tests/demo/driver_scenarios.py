#!/usr/bin/env python3
"""The overlay under the ways of real drivers and real machines, which Wine
does not have of its own: old OpenGL contexts, exclusive full screen, pure
devices, pictures of another size than their window, other programs' hooks,
flip-model presents; where Wine hides a driver's way, the host stands in for
it as the platform's documentation says a driver behaves.

    driver_scenarios.py --build BUILD_DIR SCENARIO
"""
import os
import sys

from scenario_support import (CLEAR_COLOUR, GRID, MENU_BAR, captured_sound, check,
                              clear_everywhere, frequency, loud_part, make_tone, pixel, read_png,
                              run_host, run_scenarios, text_lines)

NAME = "Band - Song"
# Inside the toast, by the bottom right corner of an 800x600 picture.
TOAST_CORNER = (780, 580)


def make_music(folder, seconds=30, tone=440, name=NAME):
    os.makedirs(os.path.join(folder, "Music"), exist_ok=True)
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


def overlay_on_old_opengl(build, folder):
    """Contexts older than OpenGL 3.0 (2.1, and 1.3 as old games and Windows'
    own renderer give): the toast, the control window and the Playlist are
    drawn, with the fixed-function renderer, and the game's frames go on. A
    context that neither renderer takes gets no overlay, and its music."""
    for version in ["2.1", "1.3"]:
        case = os.path.join(folder, version)
        make_music(case)
        run = run_host(build, case, f"""
            wait until drawn {TOAST_CORNER[0]} {TOAST_CORNER[1]}
            screenshot toast.png
            press F11
            wait until drawn 795 5     # the menu bar
            click 100 10               # Playlist
            wait until drawn 105 32    # its menu
            mouse 600 400
            wait until drawn 601 406   # the cursor Dear ImGui draws, moved away
            screenshot playlist.png
            wait 30 frames
        """, options=["--api", "opengl"], game=None,
                       env={"MESA_GL_VERSION_OVERRIDE": version})
        started(run, f"OpenGL {version}")
        renderer = [line for line in log_lines(case) if "Overlay renderer" in line]
        check(renderer == [f"[ INFO ] Overlay renderer: OpenGL 2 (fixed function), "
                           f"for an OpenGL {version} context"],
              f"OpenGL {version}: the log says {renderer}", run)
        toast = text_lines(read_png(os.path.join(case, "toast.png")), 300, 520, 790, 590)
        check(len(toast) == 1, f"OpenGL {version}: lines of the toast: {toast}", run)
        listed = text_lines(read_png(os.path.join(case, "playlist.png")), 60, 22, 400, 200)
        check(len(listed) == 1, f"OpenGL {version}: the Playlist's rows: {listed}", run)

    # No renderer draws with 1.0: none is set up, the game's frames go on
    # untouched and its music plays.
    case = os.path.join(folder, "1.0")
    make_music(case)
    capture = os.path.join(case, "audio.raw")
    run = run_host(build, case, """
        wait until subclassed
        wait until tone 440
        wait until captured 1000 ms
        press F11
        wait 30 frames
        screenshot nothing.png
    """, options=["--api", "opengl"], game=None,
                   env={"MESA_GL_VERSION_OVERRIDE": "1.0", "ZYN_AUDIO_CAPTURE": capture})
    started(run, "OpenGL 1.0")
    check("[ INFO ] Overlay renderer: none, for an OpenGL 1.0 context" in log_lines(case),
          "OpenGL 1.0: the log does not say that no renderer draws", run)
    check(clear_everywhere(read_png(os.path.join(case, "nothing.png")), GRID + MENU_BAR),
          "OpenGL 1.0: something was drawn", run)
    music = loud_part(captured_sound(capture))
    check(len(music) > 44100 and abs(frequency(music) - 440) < 20,
          "OpenGL 1.0: the music was not heard", run)


SCENARIOS = [overlay_on_old_opengl]

if __name__ == "__main__":
    sys.exit(run_scenarios(SCENARIOS))
