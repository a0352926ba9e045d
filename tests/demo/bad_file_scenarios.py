#!/usr/bin/env python3
"""Bad music files in the music folder: every file that once broke a decoder
(the regression files of the music fuzz targets) beside good tracks, in
game 1. The host lives, the good tracks are heard, and no bad file holds the
player longer than it lasts.

    bad_file_scenarios.py --build BUILD_DIR SCENARIO
"""
import glob
import os
import shutil
import sys

from scenario_support import (captured_sound, check, frequency, loudness, make_tone, run_host,
                              run_scenarios)

HERE = os.path.dirname(os.path.abspath(__file__))
REGRESSIONS = os.path.join(HERE, "..", "fuzz", "player", "regressions")
GOOD_TRACKS = {330: "Good - Low", 550: "Good - Middle", 770: "Good - High"}
GOOD_SECONDS = 3
# A good track heard this long after the Skips was not cut by one of them: a
# Skip that the player takes late cuts the track it started within a poll
# and a fade (well under a second).
WHOLE_TRACK_MS = 1500
# What one track costs the player besides its own sound, at most: the poll
# that notices the end of the one before (an eighth of a second) and the
# opening of the file, under the emulator on a loaded machine.
TRACK_OVERHEAD_SECONDS = 0.6
BLOCK = 4410  # 100 ms of the capture


def fill_music_folder(folder):
    """The good tracks and a copy of every regression file; gives the bad files."""
    music = os.path.join(folder, "Music")
    os.makedirs(music)
    for tone, name in GOOD_TRACKS.items():
        make_tone(os.path.join(music, name + ".wav"), GOOD_SECONDS, tone)
    files = sorted(glob.glob(os.path.join(REGRESSIONS, "music_*", "*")))
    for path in files:
        target = os.path.basename(os.path.dirname(path))  # music_wav, music_mpeg, music_ogg
        shutil.copy(path, os.path.join(music, f"Bad - {target} {os.path.basename(path)}"))
    return files


def good_runs(samples):
    """[tone, first block, last block] of each stretch of one good track."""
    runs = []
    for index in range(len(samples) // BLOCK):
        block = samples[index * BLOCK:(index + 1) * BLOCK]
        heard = frequency(block)
        tone = min(GOOD_TRACKS, key=lambda t: abs(t - heard))
        if loudness(block) < 300 or abs(tone - heard) > tone * 0.03:
            continue
        if runs and runs[-1][0] == tone and index - runs[-1][2] <= 3:
            runs[-1][2] = index
        else:
            runs.append([tone, index, index])
    return runs


def bad_files_pass_over(build, folder):
    """Left alone, the player goes through the shuffled playlist until each
    good track has been heard twice, and the silence between two good tracks
    is never longer than all the bad files take when each ends with its own
    length (none lasts a second): a file held for the playing-time limit (half
    a minute at least) would stand out. Then Skip, clicked from the control
    window again and again, goes through the playlist faster than the player
    polls, and a good track is heard whole after it."""
    files = fill_music_folder(folder)
    bad_pass = len(files) * TRACK_OVERHEAD_SECONDS
    each_tone_twice = "\n".join(f"wait until tone {tone}" for tone in [*GOOD_TRACKS] * 2)
    skips = "\n".join(["click 29 77"] * (len(files) + len(GOOD_TRACKS)))
    capture = os.path.join(folder, "audio.raw")
    run = run_host(build, folder, f"""
        wait 1 frames
        package LS_EAlogo.fng
        package FrontEnd.fng
        flow 3
        {each_tone_twice}
        press F11
        wait until drawn 795 5     # the menu bar
        click 36 10                # Actions
        wait until drawn 29 77     # its Skip button
        {skips}
        wait until steady {WHOLE_TRACK_MS} ms
    """, options=["--api", "d3d9"], env={"ZYN_AUDIO_CAPTURE": capture})
    check(run.code == 0 and run.records("startup") == [["0x0"]], "the host did not live", run)
    check(run.records("messagebox") == [], "a message box appeared", run)
    check(run.records("timeout") == [], "a state waited for never came", run)

    samples = captured_sound(capture)
    runs = good_runs(samples)
    for tone, name in GOOD_TRACKS.items():
        heard = sum(1 for r in runs if r[0] == tone)
        check(heard >= 2, f"{name} heard {heard} times, not twice: {runs}", run)
    gaps = [(after[1] - before[2]) * BLOCK / 44100 for before, after in zip(runs, runs[1:])]
    check(max(gaps) <= bad_pass, f"{max(gaps):.1f} s between two good tracks, more than the "
                                 f"{len(files)} bad files take ({bad_pass:.1f} s): {runs}", run)
    # The tone that ended the wait after the clicks is a good track's.
    whole = WHOLE_TRACK_MS * 44100 // 1000 // BLOCK - 2  # the blocks wholly inside it, apart
    check(runs[-1][2] >= len(samples) // BLOCK - 8 and runs[-1][2] - runs[-1][1] >= whole,
          f"no good track heard whole after Skip went through the playlist: {runs}", run)


SCENARIOS = [bad_files_pass_over]

if __name__ == "__main__":
    sys.exit(run_scenarios(SCENARIOS))
