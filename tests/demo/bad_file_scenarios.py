#!/usr/bin/env python3
"""Bad music files in the music folder: every file that once broke a decoder
(the regression files of the decoders' fuzz targets) beside good tracks, in
game 1. The host lives, the good tracks are heard, and no bad file holds the
player longer than it lasts.

    bad_file_scenarios.py --build BUILD_DIR SCENARIO
"""
import os
import shutil
import sys

from scenario_support import (captured_sound, check, frequency, loudness, make_tone, run_host,
                              run_scenarios)

HERE = os.path.dirname(os.path.abspath(__file__))
REGRESSIONS = os.path.join(HERE, "..", "fuzz", "player", "regressions")
GOOD_TRACKS = {330: "Good - Low", 550: "Good - Middle", 770: "Good - High"}
GOOD_SECONDS = 2
# What one track costs the player besides its sound, at most: the poll that
# notices the end of the one before and the opening of the file, under the
# emulator on a loaded machine.
TRACK_OVERHEAD_SECONDS = 0.6
BLOCK = 4410  # 100 ms


def bad_files():
    return sorted(os.path.join(folder, name)
                  for folder, _, names in os.walk(REGRESSIONS) for name in names)


def fill_music_folder(folder):
    music = os.path.join(folder, "Music")
    os.makedirs(music)
    for tone, name in GOOD_TRACKS.items():
        make_tone(os.path.join(music, name + ".wav"), GOOD_SECONDS, tone)
    files = bad_files()
    for path in files:
        kind = os.path.basename(os.path.dirname(path))  # the fuzz target: music_wav, ...
        shutil.copy(path, os.path.join(music, f"Bad - {kind} {os.path.basename(path)}"))
    return files


def good_runs(samples):
    """(tone, first block, last block) of each stretch of one good track."""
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
    """Left alone, the player goes through the shuffled playlist twice over:
    each good track is heard at least twice, and the silence between two good
    tracks is never longer than all the bad files take when each ends with
    its own length (none here lasts a second): a file held for the time limit
    (half a minute at least) would stand out. Then Skip, clicked from the
    control window again and again, goes through the playlist, and a good
    track is heard after it."""
    files = fill_music_folder(folder)
    bad_pass = len(files) * TRACK_OVERHEAD_SECONDS
    passes_ms = int(2 * 1000 * (bad_pass + len(GOOD_TRACKS) * (GOOD_SECONDS + 1)))
    after_ms = int(1000 * (bad_pass + GOOD_SECONDS + 1))
    skips = "\n".join(["click 29 77\nwait 300 ms"] * (len(files) + len(GOOD_TRACKS)))
    capture = os.path.join(folder, "audio.raw")
    # TODO wait-until: wait for the good tones rather than for a time.
    run = run_host(build, folder, f"""
        wait 5 frames
        package LS_EAlogo.fng
        wait 10 frames
        package FrontEnd.fng
        flow 3
        wait {passes_ms} ms
        press F11
        wait 5 frames
        click 36 10                # Actions
        wait 10 frames
        {skips}
        wait {after_ms} ms
    """, options=["--api", "d3d9"], env={"ZYN_AUDIO_CAPTURE": capture})
    check(run.code == 0 and run.records("startup") == [["0x0"]], "the host did not live", run)
    check(run.records("messagebox") == [], "a message box appeared", run)

    sound = captured_sound(capture)
    runs = good_runs(sound)
    for tone, name in GOOD_TRACKS.items():
        heard = sum(1 for r in runs if r[0] == tone)
        check(heard >= 2, f"{name} heard {heard} times, not in each of two passes: {runs}", run)
    gaps = [(after[1] - before[2]) / 10 for before, after in zip(runs, runs[1:])]
    check(max(gaps) <= bad_pass, f"{max(gaps):.1f} s between two good tracks, more than the "
                                 f"{len(files)} bad files take ({bad_pass:.1f} s): {runs}", run)
    last_blocks = after_ms // 100
    check(runs[-1][2] >= len(sound) // BLOCK - last_blocks,
          f"no good track heard after Skip went through the playlist: {runs}", run)


SCENARIOS = [bad_files_pass_over]

if __name__ == "__main__":
    sys.exit(run_scenarios(SCENARIOS))
