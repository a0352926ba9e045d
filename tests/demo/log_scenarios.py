#!/usr/bin/env python3
"""The log file beside the plug-in, as a player would send it: what was
detected, the audio output, the render API and whether its hooks could be
bound, the configuration file, each track that could not be opened, and a
folder where no log can be written.

    log_scenarios.py --build BUILD_DIR SCENARIO
"""
import os
import re
import stat
import sys

from scenario_support import (captured_sound, check, frequency, loud_part, make_tone, run_host,
                              run_scenarios)

LOG = "zyn.x86.log"
HEADER = re.compile(r"\[ INFO \] ZYN \S+ in (.*)")


def read_log(folder):
    path = os.path.join(folder, LOG)
    if not os.path.isfile(path):
        return []
    with open(path, encoding="utf-8") as text:
        return text.read().splitlines()


def has_line(lines, start):
    return any(line.startswith("[ INFO ] " + start) for line in lines)


# Not in the ANSI code page: the log shows it as it is, in UTF-8.
BROKEN = "Band - \u0411\u0440\u043e\u043a\u0435\u043d.ogg"


def game_1_with_a_bad_track(folder):
    """A good tone, a good tone whose extension lies, and a file that only
    says it is Ogg Vorbis."""
    os.makedirs(os.path.join(folder, "Music"))
    make_tone(os.path.join(folder, "Music", "Band - Good.wav"), 1, 440)
    make_tone(os.path.join(folder, "Music", "Band - Liar.wav"), 1, 440)
    os.rename(os.path.join(folder, "Music", "Band - Liar.wav"),
              os.path.join(folder, "Music", "Band - Liar.mp3"))
    with open(os.path.join(folder, "Music", BROKEN), "wb") as broken:
        broken.write(b"OggS" + bytes(range(256)) * 8)


def game_1_with_a_song(folder):
    os.makedirs(os.path.join(folder, "Music"))
    make_tone(os.path.join(folder, "Music", "Band - Song.wav"), 5, 440)


def read_only_configuration(folder):
    path = os.path.join(folder, "zyn.x86.ini")
    with open(path, "w") as ini:
        ini.write('[core]\nplaylist = "Music"\n\n[trax]\n')
    os.chmod(path, stat.S_IRUSR | stat.S_IRGRP | stat.S_IROTH)


def no_room_for_the_log(folder):
    os.mkdir(os.path.join(folder, LOG))


# name, set-up, host options, game executable, environment, script,
# lines expected to start the log's lines (after "[ INFO ] ").
CASES = [
    ("game 1, a bad track", game_1_with_a_bad_track, ["--api", "d3d9"], "SPEED2.exe", {},
     # The good track is one second long: by three seconds of sound the
     # shuffle has tried the broken one too.
     "wait 1 frames\npackage FrontEnd.fng\nflow 3\nwait until tone 440\n"
     "wait until captured 3000 ms\n",
     ["Audio output: \"", "Render API: Direct3D 9, hooks bound", "Configuration written: ",
      "Can't open "]),
    # The first frame starts the player, and the message box it shows is
    # answered by the host.
    ("game 1, no audio device", None, ["--api", "d3d9"], "SPEED2.exe",
     {"SDL_AUDIODRIVER": "no-such-driver"}, "wait 2 frames\n", ["No audio output: "]),
    ("universal mode, an API the overlay cannot draw into", None,
     # The render APIs are bound on a thread of their own: the host waits for it.
     ["--api", "none", "--load-module", "vulkan-1.dll"], None, {},
     "wait until file zyn.x86.log Render API: Vulkan\n",
     ["No game found! Switching to universal mode.",
      "Render API: Vulkan, which the overlay cannot draw into"]),
    # With no render API the music starts on the game's window at once: the
    # host quits once its output is open, not while it opens.
    ("read-only configuration", read_only_configuration, ["--api", "none"], "SPEED2.exe", {},
     "wait until file zyn.x86.log Audio output\n", ["Configuration not written: "]),
    # Another tool's thunk in EndScene's place cannot be hooked: no overlay,
    # but the music, and the reset hook bound before it passes resets on.
    ("game 1, a failed hook", game_1_with_a_song, ["--api", "d3d9", "--foreign-end-scene-patch"],
     "SPEED2.exe", {},
     "package FrontEnd.fng\nflow 3\nwait until tone 440\nwait until captured 1000 ms\nreset\n",
     ["Render API: Direct3D 9, hooks not bound"]),
]


def log_tells_what_happened(build, folder):
    """Each case's log starts with the version and the game, then holds the
    lines a player needs; none of the cases stops the game."""
    for name, set_up, options, game, env, script, expected in CASES:
        case = os.path.join(folder, re.sub(r"\W+", "-", name))
        os.mkdir(case)
        if set_up:
            set_up(case)
        capture = os.path.join(case, "audio.raw")
        run = run_host(build, case, script, options=options, game=game,
                       env={"ZYN_AUDIO_CAPTURE": capture, **env})
        check(run.code == 0 and run.records("startup") == [["0x0"]], f"{name}: start-up failed",
              run)
        lines = read_log(case)
        header = HEADER.fullmatch(lines[0]) if lines else None
        check(header is not None, f"{name}: no header line in {lines[:3]}", run)
        where = "SPEED2.exe (game 1)" if game else "universal mode"
        check(header.group(1) == where, f"{name}: header names '{header.group(1)}'", run)
        for start in expected:
            check(has_line(lines, start), f"{name}: no line '{start}...' in\n" + "\n".join(lines),
                  run)
        if name == "game 1, a bad track":
            failure = next(line for line in lines if "Can't open " in line)
            check(re.search(re.escape(BROKEN) + r": \S", failure) is not None,
                  f"{name}: the failure names no file and reason: {failure}", run)
            check(not any("Liar" in line for line in lines),
                  f"{name}: the file whose extension lies did not play", run)
        if name == "game 1, a failed hook":
            check(run.records("messagebox") == [["ZYN", "Failed to hook DirectX 9!"]] and
                  run.records("reset") == [["0x0"]], f"{name}: no message, or the reset failed",
                  run)
            music = loud_part(captured_sound(capture))
            check(len(music) > 22050 and abs(frequency(music) - 440) < 20,
                  f"{name}: {len(music) / 44100:.2f} s of {frequency(music):.0f} Hz", run)
        if name == "read-only configuration":
            check(any(line.startswith("[ INFO ] Configuration not written: ") and
                      line.endswith("(5)") for line in lines),
                  f"{name}: the reason is not access denied:\n" + "\n".join(lines), run)


def no_log_where_none_can_be_written(build, folder):
    """Where the log file cannot be made, the game and its music carry on."""
    no_room_for_the_log(folder)
    game_1_with_a_bad_track(folder)
    capture = os.path.join(folder, "audio.raw")
    run = run_host(build, folder, "wait 1 frames\npackage FrontEnd.fng\nflow 3\nwait until tone 440\n",
                   options=["--api", "d3d9"],
                   env={"ZYN_AUDIO_CAPTURE": capture})
    check(run.code == 0 and run.records("startup") == [["0x0"]], "start-up failed", run)
    check(run.records("messagebox") == [], "a message box appeared", run)
    check(os.path.isdir(os.path.join(folder, LOG)), "the folder in the log's place changed", run)


SCENARIOS = [log_tells_what_happened, no_log_where_none_can_be_written]

if __name__ == "__main__":
    sys.exit(run_scenarios(SCENARIOS))
