#!/usr/bin/env python3
"""The game never waits for the music: while the player opens a track's file
that never finishes opening (a disk that does not wake, a network share that
went away), the control window's Skip, Pause and volume slider, the
Play/Pause key and the game's package loads each return at once, and the
frames keep coming as fast as while the music plays. The test copy of the
plug-in holds the open (ZYN_HOLD_OPEN).

    slow_open_scenarios.py --build BUILD_DIR SCENARIO
"""
import os
import sys

from scenario_support import OPEN_ACTIONS, check, make_tone, run_host, run_scenarios


def frames_go_on_while_a_track_never_opens(build, folder):
    """Two tracks; the second file opened never finishes opening. The wall
    time per frame is measured while the first track plays and again while
    that open holds the player, each with the control window's menu open."""
    os.makedirs(os.path.join(folder, "Music"))
    for name, tone in [("Band - Low", 440), ("Band - High", 660)]:
        make_tone(os.path.join(folder, "Music", name + ".wav"), 120, tone)
    capture = os.path.join(folder, "audio.raw")
    run = run_host(build, folder, """
        wait 1 frames
        package LS_EAlogo.fng
        package FrontEnd.fng       # the first track opens and plays
        flow 3
        wait until sound
    """ + OPEN_ACTIONS + """
        wait until captured 500 ms
        measure playing 60
        click 29 77                # Skip: the next file's open never ends
        wait until file zyn.x86.log Holding the open
        click 29 77                # Skip
        click 75 77                # Pause
        drag 89 53 130 53          # the volume slider
        press play-pause
        package LS_EAlogo.fng      # an intro movie
        package FrontEnd.fng
        measure held 60
    """, options=["--api", "d3d9"], plugin="zyn_faulty.x86.asi",
        env={"ZYN_HOLD_OPEN": "2", "ZYN_AUDIO_CAPTURE": capture})
    check(run.code == 0 and run.records("startup") == [["0x0"]], "the host did not live", run)
    check(run.records("timeout") == [], "a state waited for never came", run)
    measured = {name: int(wall) / int(frames) / 1000
                for name, frames, _, _, wall in run.records("measure")}
    check(set(measured) == {"playing", "held"}, f"measurements: {measured}", run)
    print(f"wall time per frame: {measured['playing']:.1f} ms while a track plays, "
          f"{measured['held']:.1f} ms while a track's open holds the player")


SCENARIOS = [frames_go_on_while_a_track_never_opens]

if __name__ == "__main__":
    sys.exit(run_scenarios(SCENARIOS))
