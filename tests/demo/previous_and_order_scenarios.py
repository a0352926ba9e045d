#!/usr/bin/env python3
"""Previous and the order of play, heard: Previous, as the Actions item, the
Previous-track key and its application command, goes back through the tracks
that played and Skip comes forward through them again; "In order" plays the
tracks in the music folder's order, and the choice is written to
zyn.x86.ini and heard again at the next start; Previous passes over a file
that cannot play.

    previous_and_order_scenarios.py --build BUILD_DIR SCENARIO
"""
import os
import sys

from scenario_support import (captured_sound, check, make_tone, run_host, run_scenarios,
                              tone_stretches, tones_in_turn, track_keys)

TONES = {"A Low": 330, "B Mid": 440, "C High": 550, "D Top": 660}
SKIP = (29, 77)
PREVIOUS = (137, 77)
IN_ORDER = (101, 100)
APPCOMMAND_MEDIA_PREVIOUSTRACK = 12
APPCOMMAND_MEDIA_NEXTTRACK = 11
VK_MEDIA_PREV_TRACK = 0xB1
VK_MEDIA_NEXT_TRACK = 0xB0
OPEN_ACTIONS = f"""
    press F11
    wait until drawn 795 5     # the menu bar
    click 36 10                # Actions
    wait until drawn {PREVIOUS[0]} {PREVIOUS[1]}
    wait until captured 500 ms # the menu settled: a click as it opens may be lost
"""


def make_music(folder):
    """Tone files longer than any run: no track ends by itself."""
    for name, tone in TONES.items():
        path = os.path.join(folder, "Music", name + ".wav")
        os.makedirs(os.path.dirname(path), exist_ok=True)
        make_tone(path, 180, tone)


def then(step):
    """A step that changes the track, and the wait for the next one's tone."""
    return f"""
        {step}
        wait until other-tone
        wait until captured 1000 ms
    """


def play(build, folder, script):
    capture = os.path.join(folder, "audio.raw")
    if os.path.exists(capture):
        os.remove(capture)
    run = run_host(build, folder, f"""
        wait 1 frames
        wait until sound
        wait until captured 1000 ms
        {script}
    """, options=["--api", "d3d9"], game=None, env={"ZYN_AUDIO_CAPTURE": capture})
    check(run.code == 0 and run.records("startup") == [["0x0"]], "start-up failed", run)
    check(run.records("messagebox") == [], "a message box appeared", run)
    check(run.records("timeout") == [], "a state waited for never came", run)
    samples = captured_sound(capture)
    heard = tones_in_turn(samples, set(TONES.values()))
    print(f"heard {heard}")
    # Beside the host's heard records, what a failure needs to be read.
    print("stretches (Hz from s, s long): " + ", ".join(
        f"{tone} {first / 10:.1f} {blocks / 10:.1f}"
        for tone, first, blocks in tone_stretches(samples, set(TONES.values()))))
    return run, heard


def previous_and_the_media_key_walk_back_and_skip_forward_again(build, folder):
    """Skip twice, Previous twice, Skip twice with the control window; then
    the Previous-track key back, its command back again, and Next track
    forward twice: each step is heard, and the keys acted on never reach the
    game."""
    make_music(folder)
    s, p = (f"click {x} {y}" for x, y in [SKIP, PREVIOUS])
    steps = [s, s, p, p, s, s, "press prev-track", f"appcommand {APPCOMMAND_MEDIA_PREVIOUSTRACK}",
             "press next-track", f"appcommand {APPCOMMAND_MEDIA_NEXTTRACK}"]
    run, heard = play(build, folder, OPEN_ACTIONS + "".join(then(step) for step in steps))
    check(len(heard) == 11, f"heard {len(heard)} tracks, not 11: {heard}", run)
    first, second, third = heard[:3]
    check(len({first, second, third}) == 3 and heard == [first, second, third, second, first,
                                                        second, third, second, first, second,
                                                        third],
          f"heard {heard}: not two Skips, back twice, forward twice, twice over", run)
    keys = {int(key[1], 16) for key in run.records("key")}
    commands = [int(command[0]) for command in run.records("appcommand")]
    check(not keys & {VK_MEDIA_PREV_TRACK, VK_MEDIA_NEXT_TRACK} and commands == [],
          f"a media key acted on reached the game: keys {sorted(keys)}, commands {commands}", run)


def in_order_plays_the_folders_order_and_is_kept_across_a_restart(build, folder):
    """"In order" in the Actions menu: the next tracks follow the track
    playing in the folder's order, and zyn.x86.ini gets shuffle = "0" and
    nothing else. The next start plays from the folder's first track on, and
    leaves the file as it is."""
    make_music(folder)
    skips = "".join(then(f"click {SKIP[0]} {SKIP[1]}") for _ in range(3))
    run, heard = play(build, folder, f"""
        {OPEN_ACTIONS}
        click {IN_ORDER[0]} {IN_ORDER[1]}
        wait until file zyn.x86.ini shuffle = "0"
        {skips}
    """)
    in_folder = [TONES[key[:-len(".wav")]] for key in track_keys(folder)]
    check(sorted(in_folder) == sorted(TONES.values()), f"the file lists {in_folder}", run)
    start = in_folder.index(heard[0]) if heard else 0
    expected = [in_folder[(start + i) % 4] for i in range(4)]
    check(heard == expected, f"heard {heard} after In order, not {expected}", run)
    ini = os.path.join(folder, "zyn.x86.ini")
    with open(ini, encoding="utf-8-sig") as file:
        written = file.read()
    listed = "".join(f'{key} = "ALL"\n' for key in track_keys(folder))
    check(written == f'[core]\nshuffle = "0"\nplaylist = "Music"\n\n[trax]\n{listed}',
          f"the file after In order:\n{written}", run)

    run, heard = play(build, folder, OPEN_ACTIONS + skips)
    check(heard == in_folder, f"the next start played {heard}, not the folder's {in_folder}", run)
    with open(ini, encoding="utf-8-sig") as file:
        check(file.read() == written, "the next start changed the file", run)


def previous_passes_over_a_file_that_cannot_play(build, folder):
    """In order, the folder's second file cannot play (it holds no music):
    Skip from the first track passes over it to the third, and Previous from
    the third reaches the first again, not the third once more."""
    os.makedirs(os.path.join(folder, "Music"))
    for name in ["A Low", "C High"]:
        make_tone(os.path.join(folder, "Music", name + ".wav"), 180, TONES[name])
    with open(os.path.join(folder, "Music", "B Mid.wav"), "wb") as bad:
        bad.write(b"RIFF" + bytes(range(256)) * 40)
    with open(os.path.join(folder, "zyn.x86.ini"), "w") as ini:
        ini.write('[core]\nshuffle = "0"\n')
    run, heard = play(build, folder, OPEN_ACTIONS + then(f"click {SKIP[0]} {SKIP[1]}") +
                      then(f"click {PREVIOUS[0]} {PREVIOUS[1]}"))
    low, high = TONES["A Low"], TONES["C High"]
    check(heard == [low, high, low], f"heard {heard}, not {[low, high, low]}", run)


SCENARIOS = [previous_and_the_media_key_walk_back_and_skip_forward_again,
             in_order_plays_the_folders_order_and_is_kept_across_a_restart,
             previous_passes_over_a_file_that_cannot_play]

if __name__ == "__main__":
    sys.exit(run_scenarios(SCENARIOS))
