#!/usr/bin/env python3
"""The overlay under the ways of real drivers and real machines, which Wine
does not have of its own: old OpenGL contexts, exclusive full screen, pure
devices, pictures of another size than their window, other programs' hooks,
flip-model presents; where Wine hides a driver's way, the host stands in for
it as the platform's documentation says a driver behaves.

    driver_scenarios.py --build BUILD_DIR SCENARIO
"""
import os
import shutil
import struct
import sys

from scenario_support import (CLEAR_COLOUR, FONT_FILES, GRID, MENU_BAR, captured_sound, check,
                              clear_everywhere, frequency, loud_part, make_tone, pixel, read_png,
                              run_host, run_scenarios, text_lines, tones_in_turn)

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


# The menu bar with its text, at 800x600, and points of its background.
MENU_BAR_BOX = (0, 0, 800, 20)
MENU_BAR_BACKGROUND = [(x, 5) for x in range(400, 800, 50)]
SRGB_ROUNDING = 4


def crop(image, box):
    left, top, right, bottom = box
    return [image[2][y][left * 3:right * 3] for y in range(top, bottom)]


def shown_picture(build, folder, api, options):
    """The picture with the control window shown, and the run."""
    os.makedirs(folder)
    run = run_host(build, folder, """
        wait until subclassed
        press F11
        wait until drawn 795 5     # the menu bar
        mouse 600 400
        wait until drawn 601 406   # the cursor Dear ImGui draws, away from the bar
        screenshot shown.png
    """, options=["--api", api, *options], game=None)
    started(run, f"{api} {' '.join(options)}")
    return read_png(os.path.join(folder, "shown.png")), run


def overlay_leaves_the_games_state(build, folder):
    """The game presents with unusual states in place (sRGB writes and back
    buffers, colour writes of one channel, texture transforms, a compute
    shader and a depth buffer bound, pixels to unpack from a bound buffer,
    its own framebuffer bound; under Direct3D 8 and 7 a texture, a vertex
    format and a viewport of its own, fog, lighting and additive blending),
    and on pure Direct3D 9 and 8 devices whose getters tell nothing: the
    control window looks as it does on a plain device, and every state reads
    back after Present as the game set it."""
    cases = [("d3d9", ["--odd-state"]), ("d3d9", ["--pure-device"]),
             ("d3d11", ["--odd-state"]), ("opengl", ["--odd-state"]),
             ("d3d8", ["--odd-state"]), ("d3d8", ["--pure-device"]), ("d3d7", ["--odd-state"])]
    plain = {}
    plain_image = {}
    for api, options in cases:
        if api not in plain:
            plain_image[api] = shown_picture(build, os.path.join(folder, api), api, [])[0]
            plain[api] = crop(plain_image[api], MENU_BAR_BOX)
        what = f"{api} {' '.join(options)}"
        image, run = shown_picture(build, os.path.join(folder, what.replace(" ", "")), api,
                                   options)
        check(run.records("odd-state") == [["kept", ""]],
              f"{what}: the states read back were {run.records('odd-state')}", run)
        if api == "d3d11":
            # Its back buffer is an sRGB one: Dear ImGui's colours come out
            # right, dark ones a level or two off (they are given as linear
            # 8-bit values), and where they are translucent the hardware
            # blends them in linear light, as it does on such a target.
            same = (text_lines(image, *MENU_BAR_BOX) == text_lines(plain_image[api], *MENU_BAR_BOX)
                    and all(max(abs(a - b) for a, b in zip(pixel(image, *at),
                                                           pixel(plain_image[api], *at)))
                            <= SRGB_ROUNDING for at in MENU_BAR_BACKGROUND))
        else:
            same = crop(image, MENU_BAR_BOX) == plain[api]
        check(same, f"{what}: the menu bar differs from a plain device's", run)


def overlay_without_a_shader_compiler(build, folder):
    """Stock Windows 7 has no d3dcompiler_47.dll (Wine is told to have none
    either): under Direct3D 11 the toast and the control window are drawn all
    the same, with the shaders the plug-in brings compiled. (Wine's own
    d3d10.dll needs that compiler, so Direct3D 10, whose shaders come the same
    way, cannot be shown without it here.)"""
    for api in ["d3d11"]:
        case = os.path.join(folder, api)
        make_music(case)
        run = run_host(build, case, f"""
            wait until drawn {TOAST_CORNER[0]} {TOAST_CORNER[1]}
            screenshot toast.png
            press F11
            wait until drawn 795 5     # the menu bar
        """, options=["--api", api], game=None,
                       env={"ZYN_EXTRA_DLLOVERRIDES": "d3dcompiler_47=d"})
        started(run, api)
        toast = text_lines(read_png(os.path.join(case, "toast.png")), 300, 520, 790, 590)
        check(len(toast) == 1, f"{api}: lines of the toast: {toast}", run)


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


SHOWN_FRAMES = 30


def overlay_makes_once_per_device(build, folder):
    """While the control window shows, frame after frame, and across a font
    atlas made anew for letters that only a track's tags have (Greek here),
    the overlay makes its state block (Direct3D 9 and 8), its shaders and
    any view of the back buffer (Direct3D 11) once per device, not at every
    frame nor at the new atlas."""
    music = os.path.join(folder, "Music")
    os.makedirs(music)
    make_tagged_tone(os.path.join(music, "01.wav"), "Band", "\u03a9mega")
    fonts = os.path.join(folder, "zyn", "fonts")
    os.makedirs(fonts)
    for font, name in FONT_FILES:
        shutil.copy(font, os.path.join(fonts, name))
    for api, most in [("d3d9", {"CreateStateBlock": 1}),
                      ("d3d11", {"CreateRenderTargetView": 0, "CreateVertexShader": 1,
                                 "CreatePixelShader": 1}),
                      ("d3d8", {"CreateStateBlock": 1})]:
        run = run_host(build, folder, f"""
            wait until drawn {TOAST_CORNER[0]} {TOAST_CORNER[1]}   # its letters are there
            press F11
            wait until drawn 795 5
            wait {SHOWN_FRAMES} frames
        """, options=["--api", api, "--count-device-calls"], game=None)
        started(run, api)
        calls = {name: int(count) for name, count in run.records("device-calls")}
        check(set(calls) == set(most) and all(calls[name] <= most[name] for name in most),
              f"{api}: made {calls} over {SHOWN_FRAMES} frames and a new atlas, not at most "
              f"{most}", run)


def the_toast_follows_a_resize(build, folder):
    """The game's window and picture are made smaller, then larger, while it
    runs; then the picture alone smaller again, in the larger window: the
    next track's toast shows in the new picture's bottom right corner, whole,
    on every render API (OpenGL's picture is always its window's)."""
    for api in ["d3d9", "d3d10", "d3d11", "opengl", "d3d8", "d3d7"]:
        case = os.path.join(folder, api)
        for tone, name in [(330, "Band - Low"), (495, "Band - Mid"), (660, "Band - High")]:
            make_music(case, seconds=60, tone=tone, name=name)
        sizes = [("", 640, 480), ("", 960, 720)] + ([("picture", 720, 540)] if api != "opengl" else [])
        script = [f"wait until drawn {TOAST_CORNER[0]} {TOAST_CORNER[1]}"]
        for what, width, height in sizes:
            script += [f"resize {what} {width} {height}", "appcommand 11",  # the next track
                       f"wait until drawn {width - 20} {height - 20}",
                       f"screenshot toast-{width}.png"]
        run = run_host(build, case, "\n".join(script), options=["--api", api], game=None)
        started(run, api)
        for _, width, height in sizes:
            image = read_png(os.path.join(case, f"toast-{width}.png"))
            check((image[0], image[1]) == (width, height),
                  f"{api}: the picture is {image[0]}x{image[1]}, not {width}x{height}", run)
            lines = text_lines(image, width // 2, height - 80, width - 1, height - 1)
            check(len(lines) == 1 and lines[0][3] < width - 16 and lines[0][1] < height - 16,
                  f"{api}: the toast's text in the corner of {width}x{height}: {lines}", run)


# Where the menu bar's items are in an 800x600 picture.
ACTIONS = (36, 10)
SKIP = (29, 77)


def a_stretched_picture_takes_clicks_where_they_show(build, folder):
    """An 800x600 back buffer shown stretched over a window of 1120x840: the
    control window is laid out in the picture, and a click where Actions and
    then Skip show on the screen skips to the next track (heard). A click on
    the menu bar's far end, where it shows on the screen, is the window's,
    not the game's."""
    window = (1120, 840)

    def on_screen(point):
        return f"{point[0] * window[0] // 800} {point[1] * window[1] // 600}"

    for api in ["d3d9", "d3d11", "d3d8", "d3d7"]:
        case = os.path.join(folder, api)
        for tone, name in [(330, "Band - Low"), (495, "Band - Mid"), (660, "Band - High")]:
            make_music(case, seconds=120, tone=tone, name=name)
        capture = os.path.join(case, "audio.raw")
        run = run_host(build, case, f"""
            wait until sound
            wait until steady 500 ms
            press F11
            wait until drawn 795 5     # the menu bar, in the picture
            mark bar
            click {on_screen((795, 5))}
            mark actions
            click {on_screen(ACTIONS)}
            wait until drawn {SKIP[0]} {SKIP[1]}
            click {on_screen(SKIP)}
            wait until other-tone
            wait until captured 1000 ms
        """, options=["--api", api, "--size", "800x600", "--window-size",
                      f"{window[0]}x{window[1]}"],
                       game=None, env={"ZYN_AUDIO_CAPTURE": capture})
        started(run, api)
        heard = tones_in_turn(captured_sound(capture), [330, 495, 660])
        check(len(heard) == 2, f"{api}: heard {heard}, not a track and then the next", run)
        lines = run.lines
        on_bar = lines[lines.index(["mark", "bar"]):lines.index(["mark", "actions"])]
        check([line for line in on_bar if line[0] == "button"] == [],
              f"{api}: the click on the menu bar's end reached the game: {on_bar}", run)


def other_programs_hooks_come_and_go(build, folder):
    """Another program (a launcher's overlay, say) hooked the frame methods
    before the plug-in, in the hot-patch form or with a long jump: the
    plug-in hooks them after it, with no message box, and both overlays'
    detours run. Then it unhooks, putting back the bytes it had saved over
    the plug-in's jumps: the plug-in puts its own back, and the control
    window still shows."""
    for api in ["d3d9", "opengl"]:
        for form in ["hot-patch", "jump"]:
            what = f"{api}, {form}"
            case = os.path.join(folder, f"{api}-{form}")
            os.makedirs(case)
            run = run_host(build, case, """
                wait until subclassed
                press F11
                wait until drawn 795 5     # the overlay, the other program's hooks in place
                foreign-unhook
                press F11
                wait until clear 795 5
                press F11
                wait until drawn 795 5     # the plug-in's hooks back in place
            """, options=["--api", api, "--foreign-hook", form], game=None)
            started(run, what)
            check(run.records("messagebox") == [], f"{what}: a message box came", run)
            calls = run.records("foreign-hook")
            check(calls and int(calls[0][0]) > 0, f"{what}: the other program's detours did "
                                                  f"not run: {calls}", run)
            check(any("Render hook put back" in line for line in log_lines(case)),
                  f"{what}: the log does not tell of a hook put back", run)


def an_outside_free_library_leaves_the_plugin_loaded(build, folder):
    """Another program lets go of the plug-in with FreeLibrary while its
    hooks stand: it stays loaded, and the game's frames and the control
    window go on."""
    run = run_host(build, folder, """
        wait until subclassed
        press F11
        wait until drawn 795 5
        free-plugin
        wait 30 frames
        press F11
        wait until clear 795 5
    """, options=["--api", "d3d9"], game=None)
    started(run, "after FreeLibrary")
    check(run.records("plugin-after-free") == [["loaded"]], "the plug-in was unloaded", run)


def presenting_with_present1(build, folder):
    """A game that presents with IDXGISwapChain1::Present1 alone, as SDL 2's
    Direct3D 11 renderer does: the toast, the control window and the media
    keys work (the next-track key skips, heard, and stays the overlay's)."""
    for api in ["d3d10", "d3d11"]:
        case = os.path.join(folder, api)
        for tone, name in [(330, "Band - Low"), (495, "Band - Mid"), (660, "Band - High")]:
            make_music(case, seconds=120, tone=tone, name=name)
        capture = os.path.join(case, "audio.raw")
        run = run_host(build, case, f"""
            wait until drawn {TOAST_CORNER[0]} {TOAST_CORNER[1]}
            wait until steady 500 ms
            press next-track
            wait until other-tone
            wait until captured 1000 ms
            press F11
            wait until drawn 795 5     # the menu bar
        """, options=["--api", api, "--present1"], game=None,
                       env={"ZYN_AUDIO_CAPTURE": capture})
        started(run, api)
        heard = tones_in_turn(captured_sound(capture), [330, 495, 660])
        check(len(heard) == 2, f"{api}: heard {heard}, not a track and then the next", run)
        check(not [key for key in run.records("key") if key[1] == hex(0xB0)],
              f"{api}: the next-track key reached the game", run)


def a_full_screen_game_makes_its_device_anew(build, folder):
    """A game in exclusive full screen lets go of its device (Direct3D 9 and
    8) or of its DirectDraw (Direct3D 7) and makes a new one (a change of
    resolution): the overlay, which was drawn on the old one, lets go of it
    in time, so the new one is not refused (the host fails to open it then),
    and the overlay draws on it."""
    for api in ["d3d9", "d3d8", "d3d7"]:
        case = os.path.join(folder, api)
        make_music(case)
        run = run_host(build, case, """
            wait until subclassed
            press F11
            wait until drawn 795 5
            recreate-device
            wait until drawn 795 5     # on the new device
        """, options=["--api", api, "--exclusive-device"], game=None)
        started(run, f"{api}: a new full-screen device")
        if api == "d3d9":
            check(run.records("exclusive-refused") == [["0", "0"]],
                  f"devices were refused: {run.records('exclusive-refused')}", run)


def a_full_screen_game_refuses_devices_of_others(build, folder):
    """The plug-in comes into a Direct3D 9 or 8 game already in exclusive
    full screen, which refuses every other device: the plug-in asks for none,
    and reads the API's methods from the game's own next device (a change of
    resolution); the overlay then draws."""
    for api, name, record, none_refused in [
            ("d3d9", "Direct3D 9", "exclusive-refused", [["0", "0"]]),
            ("d3d8", "Direct3D 8", "exclusive-refused-d3d8", [["0"]])]:
        case = os.path.join(folder, api)
        make_music(case)
        run = run_host(build, case, f"""
            wait until file zyn.x86.log Render API: {name} in full screen
            recreate-device
            wait until subclassed
            press F11
            wait until drawn 795 5
        """, options=["--api", api, "--exclusive-device", "--plugin-late", "5"], game=None)
        started(run, f"{api}: a plug-in late in full screen")
        check(run.records(record) == none_refused,
              f"{api}: devices were refused: {run.records(record)}", run)


def no_box_takes_the_front_of_a_full_screen_game(build, folder):
    """No sound device can be opened while the game is in exclusive full
    screen: no "ZYN BASS" box comes (it would take the front, and the game
    would minimise and lose its device); the log and the toast say it."""
    make_music(folder)
    corner = (1280 - 20, 1024 - 20)
    run = run_host(build, folder, f"""
        wait until subclassed
        wait until drawn {corner[0]} {corner[1]}   # the toast
        screenshot notice.png
    """, options=["--api", "d3d9", "--exclusive-device"], game=None,
                   env={"SDL_AUDIODRIVER": "no-such-driver"})
    started(run, "no sound device in full screen")
    check(run.records("messagebox") == [], "a message box came", run)
    check(run.records("lost-front") == [["0"]], "the game lost the front", run)
    check(any("ZYN BASS: Can't initialize device!" in line for line in log_lines(folder)),
          "the log does not say what the box would have", run)
    lines = text_lines(read_png(os.path.join(folder, "notice.png")), 640, 900, 1279, 1023)
    check(len(lines) == 2, f"the notice's lines in the corner: {lines}", run)


SCENARIOS = [overlay_on_old_opengl, overlay_leaves_the_games_state,
             overlay_without_a_shader_compiler, overlay_makes_once_per_device,
             the_toast_follows_a_resize, a_stretched_picture_takes_clicks_where_they_show,
             other_programs_hooks_come_and_go, an_outside_free_library_leaves_the_plugin_loaded,
             presenting_with_present1, a_full_screen_game_makes_its_device_anew,
             a_full_screen_game_refuses_devices_of_others,
             no_box_takes_the_front_of_a_full_screen_game]

if __name__ == "__main__":
    sys.exit(run_scenarios(SCENARIOS))
