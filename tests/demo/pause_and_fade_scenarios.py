#!/usr/bin/env python3
"""The listener's own pause, the media keys and the fades, heard: the Pause
item and the Play/Pause key hold and release the music, in universal mode
and in game 1, where the package hook's intro hold and the listener's pause
do not release each other; Next track skips; and every stop that the player
makes (a pause, a Skip, a cut by the game's flow state) fades the sound out
instead of breaking off mid-waveform, while what follows it fades in.

    pause_and_fade_scenarios.py --build BUILD_DIR SCENARIO
"""
import math
import os
import sys

from scenario_support import (captured_sound, check, frequency, loudness, make_tone, run_host,
                              run_scenarios)

RATE = 44100
MS = RATE // 1000
QUIET_SAMPLE = 40         # a tone at the levels played here passes it at once
SHORTEST_QUIET = 10 * MS  # a stretch of silence, not a zero crossing
LONG_SILENCE = 300 * MS   # longer than the gap of a Skip: a pause, a hold
FADE_SECONDS = 0.5

APPCOMMAND_MEDIA_PLAY_PAUSE = 14
APPCOMMAND_MEDIA_NEXTTRACK = 11
APPCOMMAND_VOLUME_MUTE = 8
VK_MEDIA_PLAY_PAUSE = 0xB3
VK_MEDIA_NEXT_TRACK = 0xB0
VK_MEDIA_STOP = 0xB2


def make_music(folder, tracks):
    """Tone files longer than any run: no track ends by itself."""
    for name, (tone, tag) in tracks.items():
        path = os.path.join(folder, "Music", name + ".wav")
        os.makedirs(os.path.dirname(path), exist_ok=True)
        make_tone(path, 180, tone)
    if any(tag for tone, tag in tracks.values()):
        with open(os.path.join(folder, "zyn.x86.ini"), "w") as ini:
            ini.write('[core]\nplaylist = "Music"\n\n[trax]\n')
            for name, (tone, tag) in tracks.items():
                ini.write(f'{name}.wav = "{tag or "ALL"}"\n')


def sound_runs(samples):
    """(first, end) sample ranges between stretches of silence."""
    runs, start, quiet = [], None, 0
    for i, s in enumerate(samples):
        if -QUIET_SAMPLE <= s <= QUIET_SAMPLE:
            quiet += 1
            if start is not None and quiet == SHORTEST_QUIET:
                runs.append((start, i - quiet + 1))
                start = None
        else:
            if start is None:
                start = i
            quiet = 0
    if start is not None:
        runs.append((start, len(samples)))
    return runs


def run_tone(samples, first, end):
    """The tone and level of a piece of sound, 10 ms in from each end."""
    inner = samples[first + 10 * MS:end - 10 * MS]
    return frequency(inner), loudness(inner)


def same_tone(a, b):
    return abs(a - b) < max(0.03 * a, 25)  # 80 ms tell a tone within 13 Hz; stalls lower it


def largest_step(samples, at):
    window = samples[max(0, at - 10 * MS):at + 10 * MS]
    return max(abs(b - a) for a, b in zip(window, window[1:]))


def level_at(samples, at):
    """RMS of the 10 ms around a sample position."""
    return loudness(samples[max(0, at - 5 * MS):at + 5 * MS])


def check_fade(samples, at, level, towards, what, run):
    """A fade that ends (towards -1) or begins (towards +1) at sample `at`:
    no sample-to-sample step there larger than a tone a few hundredths of its
    level makes, a level well under the steady one 75 ms inside the fade, and
    about half of it a quarter of a second inside."""
    peak = level * math.sqrt(2)
    step = largest_step(samples, at)
    near = level_at(samples, at + towards * 75 * MS) / level
    half = level_at(samples, at + towards * int(FADE_SECONDS / 2 * RATE)) / level
    print(f"{what} at {at / RATE:.2f} s: step {step} ({step / peak:.3f} of the peak), "
          f"level {near:.2f} at 75 ms, {half:.2f} at 250 ms")
    check(step < 0.05 * peak, f"{what} at {at / RATE:.2f} s breaks off: a step of {step} "
                              f"where the tone's peak is {peak:.0f}", run)
    check(near < 0.35 and 0.25 < half < 0.75,
          f"{what} at {at / RATE:.2f} s is no half-second fade: {near:.2f} of the level "
          f"75 ms in, {half:.2f} 250 ms in", run)


def heard(samples, run):
    """The runs of sound, each (first, end, tone, level). A stall of the
    emulated output cuts a tone with a short silence, now and then in the
    middle of a fade: the pieces of one tone, and pieces too short to tell
    their tone, make one run, whose level is that of its longest piece."""
    runs = []
    for first, end in sound_runs(samples):
        if end - first < 5 * MS:
            continue  # a click of the emulated output, no sound of ours
        tone, level = run_tone(samples, first, end) if end - first >= 100 * MS else (None, 0)
        if runs and first - runs[-1][1] < LONG_SILENCE and (
                tone is None or runs[-1][2] is None or same_tone(tone, runs[-1][2])):
            last = runs[-1]
            longest = last[4] if last[4][1] - last[4][0] >= end - first else (first, end, level)
            runs[-1] = (last[0], end, last[2] or tone, longest[2], longest)
        else:
            runs.append((first, end, tone, level, (first, end, level)))
    runs = [(first, end, tone, level) for first, end, tone, level, _ in runs]
    print("heard: " + ", ".join(f"{tone or 0:.0f} Hz {first / RATE:.2f}-{end / RATE:.2f} s"
                                for first, end, tone, _ in runs))
    check(runs and all(tone for _, _, tone, _ in runs), "no tone heard steadily", run)
    return runs


def check_fades(samples, runs, run):
    """Every stop but the host's quit fades out, every start but the first
    track's fades in."""
    for before, after in zip(runs, runs[1:]):
        check_fade(samples, before[1], before[3], -1, "the stop", run)
        check_fade(samples, after[0], after[3], +1, "the start", run)


def silences(runs):
    return [(after[0] - before[1]) / RATE for before, after in zip(runs, runs[1:])]


def started_cleanly(run):
    check(run.code == 0 and run.records("startup") == [["0x0"]], "start-up failed", run)
    check(run.records("messagebox") == [], "a message box appeared", run)
    check(run.records("timeout") == [], "a state waited for never came", run)


def media_keys_kept_from_the_game(run):
    """The keys and commands acted on never reach the game; others do."""
    keys = {int(key[1], 16) for key in run.records("key")}
    check(not keys & {VK_MEDIA_PLAY_PAUSE, VK_MEDIA_NEXT_TRACK},
          f"a media key acted on reached the game: {sorted(keys)}", run)
    check(VK_MEDIA_STOP in keys, "the Stop key, not ours, did not reach the game", run)
    commands = [int(command[0]) for command in run.records("appcommand")]
    check(commands == [APPCOMMAND_VOLUME_MUTE],
          f"the game got the commands {commands}, not only volume mute", run)


# A stall of the output reads as one silent block: silence is heard twice.
SILENCE = """wait until silence
        wait until captured 300 ms
        wait until silence"""

UNIVERSAL_TRACKS = {"Low": (330, None), "Mid - Tone": (440, None), "Band - Upper": (550, None),
                    "Band - High Tone": (660, None)}
PAUSE_BUTTON = (75, 77)  # right of Skip in the Actions menu


def pause_and_media_keys_in_universal_mode(build, folder):
    """The Pause item, then Resume in its place; the Play/Pause key, as a key
    and as the application command that DefWindowProc makes of it; Next track,
    as a key and as a command: each holds, releases or skips the music, one
    press once, with a fade at every stop and start. Keys and commands not
    acted on reach the game."""
    make_music(folder, UNIVERSAL_TRACKS)
    capture = os.path.join(folder, "audio.raw")
    x, y = PAUSE_BUTTON
    run = run_host(build, folder, f"""
        wait 1 frames
        wait until sound
        wait until captured 1000 ms
        press F11
        wait until drawn 795 5     # the menu bar
        click 36 10                # Actions
        wait until drawn {x} {y}   # its Pause button
        wait until captured 500 ms # the menu settled: a click as it opens may be lost
        click {x} {y}              # Pause
        {SILENCE}
        wait until captured 1000 ms
        click {x} {y}              # Resume, in its place
        wait until sound
        wait until captured 1000 ms
        press play-pause
        {SILENCE}
        wait until captured 1000 ms
        appcommand {APPCOMMAND_MEDIA_PLAY_PAUSE}
        wait until sound
        wait until captured 1000 ms
        press next-track
        wait until other-tone
        wait until captured 1000 ms
        appcommand {APPCOMMAND_MEDIA_NEXTTRACK}
        wait until other-tone
        wait until captured 1000 ms
        appcommand {APPCOMMAND_VOLUME_MUTE}
        press {VK_MEDIA_STOP}
        wait until captured 500 ms
    """, options=["--api", "d3d9"], game=None, env={"ZYN_AUDIO_CAPTURE": capture})
    started_cleanly(run)
    media_keys_kept_from_the_game(run)
    samples = captured_sound(capture)
    runs = heard(samples, run)
    tones = [round(tone) for _, _, tone, _ in runs]
    quiet = silences(runs)
    # Played, paused by the item, by the key; two skips: five runs, the last
    # three of different tones, the two gaps of the pauses long.
    check(len(runs) == 5 and min(quiet[:2]) > 0.9 and max(quiet[2:]) < 0.5,
          f"not two pauses and two skips: tones {tones}, silences {quiet}", run)
    check(len({round(tone / 10) for tone in tones[2:]}) == 3 and
          abs(tones[0] - tones[2]) < 10, f"the tones {tones} do not follow the skips", run)
    check_fades(samples, runs, run)


GAME_1_TRACKS = {"Band - Song": (440, None)}


def pause_outlasts_packages_in_game_1(build, folder):
    """In game 1 the listener's pause holds through a package load, which
    releases only the intro movies' hold; and the listener's resume does not
    release that hold, which holds until the next package."""
    make_music(folder, GAME_1_TRACKS)
    capture = os.path.join(folder, "audio.raw")
    run = run_host(build, folder, f"""
        wait 1 frames
        package LS_EAlogo.fng
        package FrontEnd.fng
        flow 3
        wait until tone 440
        wait until captured 1000 ms
        press play-pause           # the listener's pause
        {SILENCE}
        package FrontEnd.fng       # releases the intro hold only
        wait until captured 1500 ms
        press play-pause           # the listener's resume
        wait until tone 440
        wait until captured 1000 ms
        press play-pause
        {SILENCE}
        package LS_EAlogo.fng      # an intro movie holds as well
        appcommand {APPCOMMAND_MEDIA_PLAY_PAUSE}
        wait until captured 1500 ms
        package FrontEnd.fng       # the movie's end releases the music
        wait until tone 440
        wait until captured 1000 ms
    """, env={"ZYN_AUDIO_CAPTURE": capture})
    started_cleanly(run)
    samples = captured_sound(capture)
    runs = heard(samples, run)
    quiet = silences(runs)
    check(len(runs) == 3 and min(quiet) > 1.4,
          f"not three stretches of music between two silences of 1.5 s: {quiet}", run)
    check_fades(samples, runs, run)


CUT_TRACKS = {"Front End - Theme": (440, "FE"), "In Game - Race": (660, "IG")}


def fades_at_a_cut_in_game_1(build, folder):
    """The game's flow state cuts a front-end track in the race: it fades out,
    and the race's track follows the fade, fading in."""
    make_music(folder, CUT_TRACKS)
    capture = os.path.join(folder, "audio.raw")
    run = run_host(build, folder, """
        wait 1 frames
        package LS_EAlogo.fng
        package FrontEnd.fng
        flow 3
        wait until tone 440
        wait until captured 1000 ms
        flow 6                     # the race
        wait until tone 660
        wait until captured 1000 ms
    """, env={"ZYN_AUDIO_CAPTURE": capture})
    started_cleanly(run)
    samples = captured_sound(capture)
    runs = heard(samples, run)
    check_fades(samples, runs, run)
    tones = [round(tone) for _, _, tone, _ in runs]
    check(len(runs) == 2 and same_tone(tones[0], 440) and same_tone(tones[1], 660),
          f"heard {tones}, not the front end's track and then the race's", run)


SCENARIOS = [pause_and_media_keys_in_universal_mode, pause_outlasts_packages_in_game_1,
             fades_at_a_cut_in_game_1]

if __name__ == "__main__":
    sys.exit(run_scenarios(SCENARIOS))
