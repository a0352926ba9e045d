#!/usr/bin/env python3
"""Start-up scenarios: the demo host plays the game under Wine with the
plug-in loaded from its folder; game detection, the game's patches, the
debug console, the configuration file and a failing start-up.

    startup_scenarios.py --build BUILD_DIR SCENARIO
"""
import os
import struct
import sys

from scenario_support import (CLEAR_COLOUR, check, i386_way, pixel, read_png, run_host,
                              run_scenarios)

MINIDUMP_EXCEPTION_STREAM = 6
ACCESS_VIOLATION = 0xC0000005  # the fault the test build puts in the start-up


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
    check(text == b'\xef\xbb\xbf[core]\nplaylist = "Music"\n\n[trax]\nLive\\b.ogg = "ALL"\n',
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


def exception_in_dump(dump):
    """The exception code a minidump's exception stream holds, or None."""
    if dump[:4] != b"MDMP" or len(dump) < 16:
        return None
    count, directory = struct.unpack_from("<II", dump, 8)
    for index in range(count):
        at = directory + 12 * index
        if at + 12 > len(dump):
            return None
        kind, size, where = struct.unpack_from("<III", dump, at)
        if kind == MINIDUMP_EXCEPTION_STREAM and size >= 12 and where + 12 <= len(dump):
            return struct.unpack_from("<I", dump, where + 8)[0]
    return None


def startup_failure_leaves_a_dump(build, folder):
    """A fault in the start-up leaves a minidump named from local time, which
    holds the fault, and one message (an empty file where dbghelp cannot
    dump, as under qemu); before any patch the plug-in unloads, after one it
    stays and the game keeps running through it."""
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
            written = dump.read()
        # Wine's dbghelp cannot take a dump of a process under qemu (its
        # SymInitialize fails): the message then names an empty file.
        if not (written == b"" and i386_way() == "qemu"):
            check(exception_in_dump(written) == ACCESS_VIOLATION,
                  f"{step}: not a minidump of the fault ({len(written)} bytes)", run)
        check(run.records("messagebox") == [["ZYN", f"A minidump has been written to {dumps[0]}."]],
              f"{step}: wrong message", run)
        if stays:
            check(run.records("resume") == [RESUMED_IN_GAME_1], "the game stopped working", run)


SCENARIOS = [plain_game_without_plugin, every_render_api_presents, plugin_detects_game_1,
             plugin_universal_mode, bad_host_input, game_patches_in_game_1,
             no_patches_outside_game_1, startup_failure_leaves_a_dump,
             configuration_beside_plugin]

if __name__ == "__main__":
    sys.exit(run_scenarios(SCENARIOS))
