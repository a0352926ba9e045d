#!/usr/bin/env python3
"""The volume the player sets with the control window's slider is kept in the
configuration file and heard again at the next start, also when it is set
as the game quits and the disk is slow; a value the file cannot mean gives
the default 25, and a read-only file is left as it is.

    volume_scenarios.py --build BUILD_DIR SCENARIO
"""
import os
import shutil
import stat
import sys

from scenario_support import (OPEN_ACTIONS, captured_sound, check, make_tone, median, run_host,
                              run_scenarios, steady_tones)

TONE = 440
DEFAULT_FILE = '[core]\nplaylist = "Music"\n\n[trax]\nBand - Song.wav = "ALL"\n'
# What the plug-in writes first, before the text.
BOM = "\ufeff"
START = """
    wait 1 frames
    package FrontEnd.fng
    flow 3
    wait until sound
    wait until captured 1000 ms
"""
# Opens the Actions menu and drags the volume slider past its right end.
SLIDE_TO_100 = """
    press F11
    wait until drawn 795 5     # the menu bar
    click 36 10                # Actions
    wait until drawn 29 77     # its Skip button
    screenshot menu.png        # the menu as the player sees it before the drag
    drag 89 53 130 53          # the volume slider, from its grab past its end
"""


def make_game(folder, configuration=None):
    os.makedirs(os.path.join(folder, "Music"))
    # Longer than any run on a busy machine: the track never ends by itself.
    make_tone(os.path.join(folder, "Music", "Band - Song.wav"), 120, TONE)
    if configuration is not None:
        with open(os.path.join(folder, "zyn.x86.ini"), "w") as ini:
            ini.write(configuration)


def play(build, folder, script, options=(), env=None, plugin="zyn.x86.asi"):
    """Runs the host in game 1 with the sound captured; gives the run and the
    level of each 100 ms of the tone heard."""
    capture = os.path.join(folder, "audio.raw")
    if os.path.exists(capture):
        os.remove(capture)
    run = run_host(build, folder, script, options=["--api", "d3d9", *options], plugin=plugin,
                   env={"ZYN_AUDIO_CAPTURE": capture, **(env or {})})
    check(run.code == 0 and run.records("startup") == [["0x0"]], "start-up failed", run)
    check(run.records("timeout") == [], "a wait was not over in time", run)
    levels = [level for _, level in steady_tones(captured_sound(capture), {TONE: None})]
    check(len(levels) >= 5, f"the tone was heard for {len(levels)} tenths of a second", run)
    return run, levels


def read(path):
    with open(path, encoding="utf-8") as file:
        return file.read()


def volume_outlives_the_game(build, folder):
    """The slider dragged to 100 is written to the file while the game runs;
    the next start plays four times as loud as the first did at the default 25."""
    make_game(folder)
    ini = os.path.join(folder, "zyn.x86.ini")
    run, first = play(build, folder, START + SLIDE_TO_100 + """
        wait until sound 6000      # 25 to 100 makes it about 4 times louder
        wait until file zyn.x86.ini volume = "100"
    """)
    written = read(ini)
    check(written == BOM + DEFAULT_FILE.replace("[core]\n", '[core]\nvolume = "100"\n'),
          f"the file after the slider moved:\n{written}", run)

    run, second = play(build, folder, START)
    at_start = median(first[:5])
    raised = median(second[:5]) / at_start
    check(3.6 < raised < 4.4, f"the second start is {raised:.2f} times as loud, not 4 (100)", run)
    check(read(ini) == written, "the second start changed the file", run)


def bad_volume_gives_25_and_a_read_only_file_stays(build, folder):
    """A value that is no whole number from 0 to 100 plays as loud as a file
    without one (25) and stays in the file; a read-only file keeps its bytes
    when the slider moves, and the log says once that the volume was not
    stored."""
    reference = os.path.join(folder, "no-volume")
    make_game(reference)
    run, levels = play(build, reference, START)
    check(read(os.path.join(reference, "zyn.x86.ini")) == BOM + DEFAULT_FILE,
          "a start without the slider changed the default file", run)
    at_25 = median(levels[:5])

    for value in ["abc", "250", "-1"]:
        case = os.path.join(folder, "volume-" + value)
        text = DEFAULT_FILE.replace("[core]\n", f'[core]\nvolume = "{value}"\n')
        make_game(case, text)
        ini = os.path.join(case, "zyn.x86.ini")
        read_only = value == "-1"
        if read_only:
            os.chmod(ini, stat.S_IRUSR | stat.S_IRGRP | stat.S_IROTH)
            script = START + SLIDE_TO_100 + """
                wait until sound 6000
                wait until file zyn.x86.log Volume not stored
            """
        else:
            script = START
        run, levels = play(build, case, script)
        ratio = median(levels[:5]) / at_25
        check(0.85 < ratio < 1.15, f"volume {value}: {ratio:.2f} times as loud as at 25", run)
        check(read(ini) == (text if read_only else BOM + text), f"volume {value}: the file changed",
              run)
        if read_only:
            check(not os.path.exists(ini + ".new"), "a replacement file was left", run)
            with open(os.path.join(case, "zyn.x86.log"), encoding="latin-1") as log:
                notes = [line for line in log if "Volume not stored" in line]
            check(len(notes) == 1 and notes[0].rstrip().endswith("(5)"),
                  f"the log's lines on the read-only file: {notes}", run)


def volume_set_just_before_quitting_is_kept(build, folder):
    """The slider dragged to 0, which is stored at once, then to 100 and the
    game quits at once, well within the three seconds before the next store
    is due: the file holds 100 all the same, stored as the process ends."""
    make_game(folder)
    ini = os.path.join(folder, "zyn.x86.ini")
    run, _ = play(build, folder, START + OPEN_ACTIONS + """
        drag 89 53 40 53           # the volume slider, past its start
        wait until file zyn.x86.ini volume = "0"
        drag 89 53 130 53          # and past its end
        quit
    """)
    written = read(ini)
    check('volume = "100"' in written, f"the file after the quit:\n{written}", run)
    check(not os.path.exists(ini + ".new"), "a replacement file was left", run)


def volume_set_as_the_window_closes_on_a_slow_disk_is_heard_at_the_next_start(build, folder):
    """Every store takes two seconds more (the test copy of the plug-in slows
    it, as a slow disk does). The slider dragged to 0, stored; then to 100,
    and the game closes its window at once, as it quits: the store the
    closing asks for is cut off by the end of the process, which stores 100
    from what the plug-in holds in memory, in a write of its own. The next
    start plays four times as loud as the first did at 25. Prints the time
    from the window's close to the end of the process."""
    make_game(folder)
    shutil.copy(os.path.join(build, "zyn_exit_clock.dll"), folder)
    exit_clock = os.path.join(folder, "exit-clock.txt")
    run, first = play(build, folder, START + OPEN_ACTIONS + """
        drag 89 53 40 53           # the volume slider, past its start
        wait until file zyn.x86.ini volume = "0"
        drag 89 53 130 53          # and past its end
        close
    """, options=["--load-module", "zyn_exit_clock.dll"], plugin="zyn_faulty.x86.asi",
                      env={"ZYN_SLOW_STORE": "2000", "ZYN_EXIT_CLOCK": "exit-clock.txt"})
    closed = run.records("closed")
    check(len(closed) == 1 and os.path.exists(exit_clock), "no close or no end recorded", run)
    with open(exit_clock) as clock:
        ended = int(clock.read())
    print(f"the process ended {ended - int(closed[0][0])} ms after the game's window closed, "
          "with a store that takes 2 s")
    written = read(os.path.join(folder, "zyn.x86.ini"))
    check('volume = "100"' in written, f"the file after the close:\n{written}", run)

    run, second = play(build, folder, START)
    raised = median(second[:5]) / median(first[:5])
    check(3.6 < raised < 4.4, f"the next start is {raised:.2f} times as loud, not 4 (100)", run)


SCENARIOS = [volume_outlives_the_game, bad_volume_gives_25_and_a_read_only_file_stays,
             volume_set_just_before_quitting_is_kept,
             volume_set_as_the_window_closes_on_a_slow_disk_is_heard_at_the_next_start]

if __name__ == "__main__":
    sys.exit(run_scenarios(SCENARIOS))
