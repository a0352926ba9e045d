#!/usr/bin/env python3
"""End-to-end scenarios: the demo host plays the game under Wine, with the
plug-in loaded from its folder, and the scenario checks the host's report, its
screenshots and what it printed.

    host_scenarios.py --build BUILD_DIR SCENARIO
"""
import argparse
import array
import math
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
WINE_RUN = os.path.join(HERE, "..", "..", "tools", "wine-run")
CLEAR_COLOUR = (32, 64, 128)
# Fonts of the machine's font packages, under the names the overlay loads.
FONT_FILES = [
    ("/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf", "NotoSans-Regular.ttf"),
    ("/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc", "NotoSansJP-Regular.ttf"),
    ("/usr/share/fonts/truetype/noto/NotoSansSymbols2-Regular.ttf", "NotoEmoji-Regular.ttf"),
]


class Run:
    def __init__(self, folder, completed):
        self.folder = folder  # the host's current directory
        self.code = completed.returncode
        self.output = completed.stdout + completed.stderr
        report = os.path.join(folder, "host-report.txt")
        self.lines = []
        if os.path.exists(report):
            with open(report, encoding="latin-1") as text:
                self.lines = [line.rstrip("\n").split("\t") for line in text]

    def records(self, kind):
        return [line[1:] for line in self.lines if line[0] == kind]

    def describe(self):
        report = "\n".join("\t".join(line) for line in self.lines)
        return f"exit code {self.code}\n--- output:\n{self.output}\n--- report:\n{report}"


def run_host(build, folder, script, options=(), game="SPEED2.exe", plugin="zyn.x86.asi",
             env=None, workdir=None, host="zyn_demo_host.exe", host_name="zyn_demo_host.exe"):
    """Runs the host from `folder`, set up as a game folder: the game's executable
    name (None for none) and the plug-in built as `plugin` (None for none). The
    current directory is `workdir`, by default the folder itself. The host
    built as `host` is copied in as `host_name`."""
    workdir = workdir or folder
    shutil.copy(os.path.join(build, host), os.path.join(folder, host_name))
    if plugin:
        shutil.copy(os.path.join(build, plugin), os.path.join(folder, "zyn.x86.asi"))
    if game:
        open(os.path.join(workdir, game), "wb").close()
    with open(os.path.join(workdir, "scenario.txt"), "w") as out:
        out.write(script)
    command = [WINE_RUN, os.path.join(folder, host_name), "--script", "scenario.txt",
               *options]
    completed = subprocess.run(command, cwd=workdir, capture_output=True, text=True,
                               errors="replace", env={**os.environ, **(env or {})})
    return Run(workdir, completed)


def check(condition, message, run):
    if not condition:
        raise AssertionError(f"{message}\n{run.describe()}")


def read_png(path):
    """Decodes an 8-bit RGB PNG (filter type 0 rows) into (width, height, rows)."""
    with open(path, "rb") as file:
        data = file.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise AssertionError(f"{path}: not a PNG file")
    at, idat, header = 8, b"", None
    while at < len(data):
        size, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + size]
        (crc,) = struct.unpack(">I", data[at + 8 + size:at + 12 + size])
        if zlib.crc32(kind + body) != crc:
            raise AssertionError(f"{path}: bad CRC in chunk {kind}")
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        at += 12 + size
    width, height, depth, colour = header[:4]
    if (depth, colour) != (8, 2):
        raise AssertionError(f"{path}: not 8-bit RGB")
    raw = zlib.decompress(idat)
    stride = width * 3 + 1
    rows = [raw[y * stride + 1:(y + 1) * stride] for y in range(height)]
    if any(raw[y * stride] != 0 for y in range(height)):
        raise AssertionError(f"{path}: unexpected row filter")
    return width, height, rows


def pixel(image, x, y):
    return tuple(image[2][y][x * 3:x * 3 + 3])


def make_tone(path, seconds, frequency):
    """A stereo 16-bit tone file, in the format its extension names."""
    subprocess.run(["sox", "-q", "-n", "-r", "44100", "-c", "2", "-b", "16", "-e", "signed", path,
                    "synth", str(seconds), "sine", str(frequency), "vol", "0.4"], check=True)


def captured_sound(path):
    """Mono samples of the captured 44.1 kHz stereo 16-bit PCM, left channel."""
    samples = array.array("h")
    if os.path.exists(path):
        with open(path, "rb") as raw:
            samples.frombytes(raw.read()[: os.path.getsize(path) // 4 * 4])
    return samples[0::2]


def loudness(samples):
    return math.sqrt(sum(s * s for s in samples) / len(samples)) if samples else 0.0


def frequency(samples):
    """Rough pitch from the rising zero crossings of the loud part."""
    crossings = sum(1 for a, b in zip(samples, samples[1:]) if a < 0 <= b)
    return crossings * 44100 / len(samples) if samples else 0.0


def loud_part(samples, threshold=1000):
    """The samples of the 10 ms blocks that are not silent."""
    out = array.array("h")
    for start in range(0, len(samples) - 441, 441):
        block = samples[start:start + 441]
        if loudness(block) > threshold:
            out.extend(block)
    return out


def clear_everywhere(image, points):
    return all(pixel(image, x, y) == CLEAR_COLOUR for x, y in points)


GRID = [(x, y) for x in range(0, 800, 97) for y in range(0, 600, 83)]
MENU_BAR = [(x, y) for x in range(0, 320, 3) for y in range(2, 18, 2)]


def is_ink(image, x, y):
    """The overlay's text is near white; nothing else it draws is."""
    return min(pixel(image, x, y)) > 150


def text_lines(image, left, top, right, bottom):
    """The (top, bottom, left, right) boxes of the lines of text in a region,
    from the top; bottom and right are inclusive."""
    rows = [y for y in range(top, bottom) if any(is_ink(image, x, y) for x in range(left, right))]
    lines = []
    for y in rows:
        if lines and y == lines[-1][1] + 1:
            lines[-1][1] = y
        else:
            lines.append([y, y])
    boxes = []
    for first, last in lines:
        columns = [x for x in range(left, right)
                   if any(is_ink(image, x, y) for y in range(first, last + 1))]
        boxes.append((first, last, columns[0], columns[-1]))
    return boxes


def ink_mask(image, box, width):
    """The ink of a line box, `width` columns from its left edge."""
    top, bottom, left, _ = box
    return [[is_ink(image, x, y) for x in range(left, left + width)] for y in range(top, bottom + 1)]


def menu_bar_height(image):
    """The main menu bar spans the window's width: its rows at the right edge."""
    return next(y for y in range(image[1]) if pixel(image, image[0] - 5, y) == CLEAR_COLOUR)


# The built-in font's advance: every character is 7 pixels wide.
BUILT_IN_ADVANCE = 7


# --- scenarios -----------------------------------------------------------------

def plain_game_without_plugin(build, folder):
    """The host's own functions, patched places and picture work on their own."""
    run = run_host(build, folder, """
        package LS_EAlogo.fng 7 9
        flow 3
        run-game-code
        wait 2 frames
        screenshot plain.png
    """, options=["--no-plugin"], plugin=None)
    check(run.code == 0, "the host did not end cleanly", run)
    check(run.records("plugin") == [["disabled"]], "plug-in state", run)
    check(run.records("render") == [["d3d9", "ok"]], "render state", run)
    check(["0x537980", "0x7e570001", "7", "LS_EAlogo.fng", "9"] in run.records("call"),
          "the package load is not recorded with its arguments and result", run)
    check(run.records("paths") == [["1", "1", "1", "1"]], "unpatched code took a patched path", run)
    resume = run.records("resume")
    check(resume == [["0x55555555", "0x11111111", "0x22222222", "0x33333333", "0x44444444",
                      "0x66666666", "0x12345678", "0x0", "0x0", "0xc0ffee00"]],
          "the game's code at 0x57eda3 did not run as written", run)
    check(["0x83aa30", "0xaaaaaaaa"] in run.records("variable"), "variable changed", run)
    check(run.records("screenshot") == [["plain.png", "saved"]], "no screenshot", run)
    check(run.records("messagebox") == [], "a message box appeared", run)
    image = read_png(os.path.join(folder, "plain.png"))
    check(image[:2] == (800, 600), f"screenshot size {image[:2]}", run)
    for x, y in [(0, 0), (400, 300), (799, 599)]:
        check(pixel(image, x, y) == CLEAR_COLOUR, f"pixel {x},{y} is {pixel(image, x, y)}", run)


def every_render_api_presents(build, folder):
    """Direct3D 10, Direct3D 11 and OpenGL present the cleared frame too."""
    for api in ["d3d10", "d3d11", "opengl"]:
        case_folder = os.path.join(folder, api)
        os.mkdir(case_folder)
        run = run_host(build, case_folder, "wait 2 frames\nscreenshot plain.png\n",
                       options=["--no-plugin", "--api", api], plugin=None)
        check(run.code == 0 and run.records("render") == [[api, "ok"]], f"{api} failed", run)
        image = read_png(os.path.join(case_folder, "plain.png"))
        for x, y in [(0, 0), (400, 300), (799, 599)]:
            check(pixel(image, x, y) == CLEAR_COLOUR,
                  f"{api}: pixel {x},{y} is {pixel(image, x, y)}", run)


def plugin_detects_game_1(build, folder):
    """Loaded as a loader does, the start-up detects the game, logs into its
    hidden console and ends."""
    run = run_host(build, folder, "wait 1 frames\n", options=["--api", "none"])
    check(run.code == 0, "the host did not end cleanly", run)
    check(run.records("plugin") == [["loaded"]], "the plug-in did not load", run)
    check(run.records("startup") == [["0x0"]], "the start-up thread did not end normally", run)
    check(run.records("console-window") == [["ZYN Debug Console", "0"]],
          "the debug console is missing, wrongly named or visible", run)
    check(["[ INFO ] Game = 1"] in run.records("console"), "game 1 not detected", run)


def plugin_universal_mode(build, folder):
    """Without a known executable in the current directory, universal mode; the
    host's own name does not count."""
    run = run_host(build, folder, "wait 1 frames\n", options=["--api", "none"], game=None)
    check(run.code == 0, "the host did not end cleanly", run)
    check(run.records("startup") == [["0x0"]], "the start-up thread did not end normally", run)
    check(["[ INFO ] No game found! Switching to universal mode."] in run.records("console"),
          "universal mode not logged", run)


def bad_host_input(build, folder):
    """A malformed script line or a missing plug-in ends the host at once with a
    clear message and a non-zero exit."""
    cases = [
        ("wait 1 frames\nflow three\n", "zyn.x86.asi", 2, "scenario.txt: line 2: flow takes one number"),
        ("jump 3\n", "zyn.x86.asi", 2, "line 1: unknown step 'jump'"),
        ("wait 1 frames\n", None, 4, "the plug-in is missing"),
    ]
    for number, (script, plugin, code, message) in enumerate(cases):
        case_folder = os.path.join(folder, str(number))
        os.mkdir(case_folder)
        run = run_host(build, case_folder, script, options=["--api", "none"], plugin=plugin)
        check(run.code == code and message in run.output,
              f"case {number}: expected exit {code} and '{message}'", run)


def configuration_beside_plugin(build, folder):
    """The start-up creates the configuration beside the plug-in, not in the
    current directory, and lists the music folder there."""
    os.makedirs(os.path.join(folder, "Music", "Live"))
    open(os.path.join(folder, "Music", "Live", "b.ogg"), "wb").close()
    workdir = os.path.join(folder, "game")
    os.mkdir(workdir)
    run = run_host(build, folder, "wait 1 frames\n", options=["--api", "none"], workdir=workdir)
    check(run.code == 0 and run.records("startup") == [["0x0"]], "start-up failed", run)
    with open(os.path.join(folder, "zyn.x86.ini"), "rb") as ini:
        text = ini.read()
    check(text == b'[core]\nplaylist = "Music"\n\n[trax]\nLive\\b.ogg = "ALL"\n',
          f"configuration file {text!r}", run)
    check(not os.path.exists(os.path.join(workdir, "zyn.x86.ini")), "written in the wrong place",
          run)


PATCHED_PLACES = [["0x4ac950", "c3"], ["0x534535", "eb"], ["0x4b6eda", "e9b3000000"],
                  ["0x4c347b", "e9b3000000"]]
# EAX = game_id - 1 = 0 with the flags of that subtraction (zero, even parity),
# every other register and the stack as the game had them.
RESUMED_IN_GAME_1 = ["0x0", "0x11111111", "0x22222222", "0x33333333", "0x44444444",
                     "0x66666666", "0x12345678", "0x0", "0x44", "0xc0ffee00"]


def game_patches_in_game_1(build, folder):
    """In game 1 the five places hold the patch bytes, and the game runs through
    the jump into the handler, wherever the plug-in was loaded."""
    for number, options in enumerate([[], ["--occupy-plugin-base"]]):
        case_folder = os.path.join(folder, str(number))
        os.mkdir(case_folder)
        run = run_host(build, case_folder, "run-game-code\n", options=["--api", "none", *options])
        check(run.code == 0 and run.records("startup") == [["0x0"]], "start-up failed", run)
        base, preferred = run.records("plugin-base")[0]
        check(base != preferred or not options, "the plug-in was not moved", run)
        patches = run.records("patch")
        check(patches[:4] == PATCHED_PLACES, "wrong patch bytes", run)
        check(patches[4][0] == "0x57eda3" and patches[4][1].startswith("e9"), "no jump", run)
        check(run.records("paths") == [["0", "2", "2", "2"]], "the patched paths were not taken", run)
        check(run.records("resume") == [RESUMED_IN_GAME_1], "wrong state at 0x57eda8", run)
        check(run.records("variable") == [["0x83aa30", "0x0"], ["0x83aa34", "0x0"]],
              "the game variables were not cleared", run)


def no_patches_outside_game_1(build, folder):
    """In games 0 and 2 and in universal mode not one byte of the game changes."""
    for game in ["SPEED.exe", "NFSC.exe", None]:
        case_folder = os.path.join(folder, str(game))
        os.mkdir(case_folder)
        run = run_host(build, case_folder, "run-game-code\n", options=["--api", "none"], game=game)
        check(run.code == 0 and run.records("startup") == [["0x0"]], f"{game}: start-up failed", run)
        check(run.records("region") == [["unchanged"]], f"{game}: the game's image changed", run)
        check(run.records("paths") == [["1", "1", "1", "1"]], f"{game}: a patched path", run)


def startup_failure_leaves_a_dump(build, folder):
    """A fault in the start-up leaves a readable minidump named from local time
    and one message (an empty file where dbghelp cannot dump, as under qemu);
    before any patch the plug-in unloads, after one it stays
    and the game keeps running through it."""
    for step, stays in [("detect", False), ("patches", True)]:
        case_folder = os.path.join(folder, step)
        os.mkdir(case_folder)
        run = run_host(build, case_folder, "run-game-code\n", options=["--api", "none"],
                       plugin="zyn_faulty.x86.asi", env={"ZYN_FAULT_AFTER": step})
        check(run.code == 0, f"{step}: the host did not survive", run)
        check(run.records("startup") == [["0xdecea5ed"]], f"{step}: not ended by the guard", run)
        check(run.records("plugin-after-startup") == [["loaded" if stays else "unloaded"]],
              f"{step}: wrong unloading", run)
        dumps = [name for name in os.listdir(case_folder) if name.startswith("zyn-")]
        check(len(dumps) == 1 and len(dumps[0]) == len("zyn-20240131235959.dmp"),
              f"{step}: dumps {dumps}", run)
        with open(os.path.join(case_folder, dumps[0]), "rb") as dump:
            # Wine's dbghelp cannot take a dump of a process under qemu (its
            # SymInitialize fails): the message then names an empty file.
            check(dump.read(4) in (b"MDMP", b""), f"{step}: not a minidump", run)
        check(run.records("messagebox") == [["ZYN", f"A minidump has been written to {dumps[0]}."]],
              f"{step}: wrong message", run)
        if stays:
            check(run.records("resume") == [RESUMED_IN_GAME_1], "the game stopped working", run)


OVERLAY_SCRIPT = """
    wait 5 frames
    package LS_EAlogo.fng
    wait 10 frames
    package FrontEnd.fng
    flow 3
    wait 2500 ms
    screenshot hidden.png
    press F11
    wait 5 frames
    screenshot shown.png
    down F11
    repeat F11 5
    up F11
    wait 5 frames
    screenshot held.png
    press alt+enter
    syscommand 0xF100
    syscommand 0xF020
    wait 2 frames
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


def overlay_survives_d3d9_reset(build, folder):
    """A device reset goes through the game's Reset once, with its result, and
    the overlay draws again afterwards."""
    run = run_host(build, folder, """
        wait 3 frames
        press F11
        wait 3 frames
        reset
        wait 5 frames
        screenshot after-reset.png
    """, options=["--api", "d3d9"])
    check(run.code == 0 and run.records("startup") == [["0x0"]], "start-up failed", run)
    check(run.records("reset") == [["0x0"]], "the reset failed", run)
    image = read_png(os.path.join(folder, "after-reset.png"))
    drawn = sum(1 for point in MENU_BAR if pixel(image, *point) != CLEAR_COLOUR)
    check(drawn > len(MENU_BAR) // 4, f"no menu bar after the reset ({drawn} pixels)", run)
    check(clear_everywhere(image, [(x, y) for x, y in GRID if y > 200]),
          "the picture below the overlay is not the game's", run)


def track_keys(folder):
    """The track keys of the configuration file the plug-in wrote, in its order."""
    with open(os.path.join(folder, "zyn.x86.ini"), encoding="utf-8") as ini:
        text = ini.read()
    section = text[text.index("[trax]") + len("[trax]"):]
    return [line.split(" = ")[0] for line in section.splitlines() if " = " in line]


def median(values):
    values = sorted(values)
    return values[len(values) // 2]


CONTROL_WINDOW_TRACKS = {330: "Low", 495: "Mid - Tone", 660: "Live\\Band - High Tone"}


def steady_tones(samples):
    """(tone, level) of each loud 100 ms block that holds one of the tracks' tones."""
    blocks = []
    for start in range(0, len(samples) - 4410, 4410):
        block = samples[start:start + 4410]
        heard = frequency(block)
        tone = min(CONTROL_WINDOW_TRACKS, key=lambda t: abs(t - heard))
        if loudness(block) > 300 and abs(tone - heard) < tone * 0.03:
            blocks.append((tone, loudness(block)))
    return blocks


def control_window_drives_music(build, folder):
    """Skip, clicked in the Actions menu, changes the tone heard and the
    Listening line; dragging the volume slider to its end raises the level from
    the default 25 to 100; the Playlist menu lists every track by its display
    name, sub-folder included, in the order of the scan."""
    for tone, name in CONTROL_WINDOW_TRACKS.items():
        path = os.path.join(folder, "Music", *name.split("\\")) + ".wav"
        os.makedirs(os.path.dirname(path), exist_ok=True)
        make_tone(path, 30, tone)
    capture = os.path.join(folder, "audio.raw")
    run = run_host(build, folder, """
        wait 5 frames
        package LS_EAlogo.fng
        wait 10 frames
        package FrontEnd.fng
        flow 3
        wait 2000 ms
        press F11
        wait 5 frames
        click 36 10                # Actions
        wait 10 frames
        screenshot before-skip.png
        click 29 77                # Skip
        wait 1500 ms
        screenshot after-skip.png
        drag 89 53 130 53          # the volume slider, from its grab past its end
        wait 1500 ms
        mouse 104 10               # Playlist, taking over from the open Actions
        wait 5 frames
        mouse 600 400
        wait 5 frames
        screenshot playlist.png
    """, options=["--api", "d3d9"], env={"ZYN_AUDIO_CAPTURE": capture})
    check(run.code == 0 and run.records("startup") == [["0x0"]], "start-up failed", run)
    check(run.records("messagebox") == [], "a message box appeared", run)

    blocks = steady_tones(captured_sound(capture))
    order = [tone for i, (tone, _) in enumerate(blocks) if i == 0 or blocks[i - 1][0] != tone]
    check(len(order) == 2, f"heard the tones {order}, not one and then another", run)
    first, second = order
    quiet = median([level for tone, level in blocks if tone == first])
    after_skip = [level for tone, level in blocks if tone == second]
    check(0.85 < median(after_skip[:5]) / quiet < 1.15, "Skip changed the level", run)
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
            wait 3 frames
            press F11
            wait 3 frames
            click 100 10           # Playlist
            wait 5 frames
            mouse 600 400
            wait 3 frames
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


def no_render_api_no_music(build, folder):
    """Without a render API the player never starts: no music, no message."""
    os.makedirs(os.path.join(folder, "Music"))
    make_tone(os.path.join(folder, "Music", "Band - Song.wav"), 5, 440)
    capture = os.path.join(folder, "audio.raw")
    run = run_host(build, folder, "wait 5 frames\npackage FrontEnd.fng\nwait 1500 ms\n",
                   options=["--api", "none"], env={"ZYN_AUDIO_CAPTURE": capture})
    check(run.code == 0 and run.records("startup") == [["0x0"]], "start-up failed", run)
    check(run.records("messagebox") == [], "a message box appeared", run)
    check(not loud_part(captured_sound(capture)), "music without a render API", run)


SCENARIOS = {
    function.__name__: function
    for function in [plain_game_without_plugin, every_render_api_presents, plugin_detects_game_1,
                     plugin_universal_mode, bad_host_input, game_patches_in_game_1,
                     no_patches_outside_game_1, startup_failure_leaves_a_dump,
                     configuration_beside_plugin, overlay_and_music_d3d9,
                     overlay_and_music_d3d10, overlay_and_music_d3d11, overlay_and_music_opengl,
                     no_render_api_no_music, overlay_survives_d3d9_reset,
                     control_window_drives_music, fonts_draw_latin_kana_kanji]
}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("scenario", choices=sorted(SCENARIOS))
    args = parser.parse_args()
    with tempfile.TemporaryDirectory(prefix="zyn-scenario-") as folder:
        try:
            SCENARIOS[args.scenario](os.path.abspath(args.build), folder)
        except AssertionError as failure:
            print(f"FAIL {args.scenario}: {failure}")
            return 1
    print(f"PASS {args.scenario}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
