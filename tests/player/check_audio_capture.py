#!/usr/bin/env python3
"""Runs a player scenario under Wine with the audio output captured, then
checks what was heard: which tones, at what pitch, level and length.

    check_audio_capture.py <scenario> <wine-run> <player_scenario.exe> <audio folder>

The capture is raw signed 16-bit stereo PCM at 44100 Hz. The emulator drops
a device period now and then and resampling can lose the last few hundred
source frames, so lengths, levels and pitches are checked within tolerances.
"""
import array
import math
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from sound_capture import mixed_capture  # noqa: E402

RATE = 44100
WINDOW = 441  # 10 ms
SILENT_RMS = 200.0  # about -44 dBFS
DROPOUT_SAMPLES = 8  # a tone at these levels never stays this long near zero
FULL_RMS = 0.5 * 32767 / math.sqrt(2)  # the tone files are sine waves at half of full scale


def windows_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def run_scenario(wine_run, helper, args, capture):
    env = dict(os.environ, ZYN_AUDIO_CAPTURE=capture)
    result = subprocess.run([wine_run, helper] + args, env=env, capture_output=True, text=True,
                            timeout=300)
    sys.stdout.write(result.stdout)
    sys.stderr.write(result.stderr)
    if result.returncode != 0:
        fail(f"the scenario ended with {result.returncode}")
    return result.stdout


def read_capture(capture):
    return mixed_capture(capture)[0::2]  # the tones are the same on both channels


def window_levels(left):
    levels = []
    for start in range(0, len(left) - WINDOW + 1, WINDOW):
        chunk = left[start:start + WINDOW]
        levels.append(math.sqrt(sum(s * s for s in chunk) / WINDOW))
    return levels


def segments(left, min_gap_windows=30):
    """Runs of sound as (first, end) sample positions; gaps shorter than
    min_gap_windows (a stall of the output, over 100 ms on a loaded machine)
    do not split a run."""
    levels = window_levels(left)
    runs = []
    start = None
    quiet = 0
    for i, level in enumerate(levels):
        if level >= SILENT_RMS:
            if start is None:
                start = i
            quiet = 0
        elif start is not None:
            quiet += 1
            if quiet >= min_gap_windows:
                runs.append((start * WINDOW, (i - quiet + 1) * WINDOW))
                start = None
                quiet = 0
    if start is not None:
        runs.append((start * WINDOW, (len(levels) - quiet) * WINDOW))
    return runs


def describe(left, first, end):
    """Seconds heard, frequency (Hz, by zero crossings) and RMS of a run,
    measured outside its dropouts (and 20 ms in from each end for pitch and
    level): a dropout that stalls the output adds silence to the run."""
    margin = int(0.02 * RATE)
    inner = left[first + margin:end - margin] if end - first > 4 * margin else left[first:end]
    crossings = 0
    counted = 0  # samples outside dropouts
    squares = 0.0
    previous = 0
    quiet = 0
    pending = []  # a quiet stretch, not yet known to be a dropout
    for s in inner:
        if -64 <= s <= 64:
            quiet += 1
            pending.append(s)
            if quiet == DROPOUT_SAMPLES:
                previous = 0  # no crossing counted across a dropout
            continue
        if quiet < DROPOUT_SAMPLES:
            counted += len(pending)
            squares += sum(p * p for p in pending)
        quiet = 0
        pending = []
        counted += 1
        squares += s * s
        sign = 1 if s > 0 else -1
        if previous != 0 and sign != previous:
            crossings += 1
        previous = sign
    seconds_counted = counted / RATE
    frequency = crossings / 2 / seconds_counted if seconds_counted else 0
    rms = math.sqrt(squares / max(1, counted))
    heard = (end - first - len(inner) + counted) / RATE
    return heard, frequency, rms


def fail(message):
    print("FAIL: " + message)
    sys.exit(1)


def expect_close(what, value, expected, tolerance):
    print(f"  {what}: {value:.3f} (expected {expected:.3f} +- {tolerance:.3f})")
    if abs(value - expected) > tolerance:
        fail(f"{what} is {value:.3f}, expected {expected:.3f} +- {tolerance:.3f}")


def check_tone(name, left, run, frequency, seconds, level):
    length, heard, rms = describe(left, *run)
    print(f"{name}: {length:.3f} s, {heard:.1f} Hz, RMS {rms:.0f}")
    expect_close("frequency", heard, frequency, frequency * 0.02)
    expect_close("length", length, seconds, 0.08)
    expect_close("level", rms, level, level * 0.15)


def read_manifest(folder):
    with open(os.path.join(folder, "manifest.txt")) as f:
        return [(name, float(freq), float(sec)) for name, freq, sec in
                (line.split() for line in f if line.strip())]


def scenario_formats(wine_run, helper, folder, capture):
    fixtures = read_manifest(folder)
    run_scenario(wine_run, helper, ["formats", windows_path(folder)] + [f[0] for f in fixtures],
                 capture)
    left = read_capture(capture)
    runs = segments(left)
    if len(runs) != len(fixtures):
        fail(f"heard {len(runs)} tones, expected {len(fixtures)}: {runs}")
    for (name, frequency, seconds), run in zip(fixtures, runs):
        check_tone(name, left, run, frequency, seconds, FULL_RMS)


def scenario_volume(wine_run, helper, folder, capture):
    name, frequency, seconds = read_manifest(folder)[0]
    run_scenario(wine_run, helper, ["volume", windows_path(os.path.join(folder, name))], capture)
    left = read_capture(capture)
    runs = segments(left)
    if len(runs) != 2:
        fail(f"heard {len(runs)} tones, expected 2 (volume 100 and 25, 0 silent): {runs}")
    check_tone("volume 100", left, runs[0], frequency, seconds, FULL_RMS)
    check_tone("volume 25", left, runs[1], frequency, seconds, FULL_RMS * 0.25)
    # The silent play at volume 0 lies between them, with the pauses around it.
    gap = (runs[1][0] - runs[0][1]) / RATE
    expect_close("silence between", gap, seconds + 1.0, 0.4)


def scenario_pause(wine_run, helper, folder, capture):
    with tempfile.TemporaryDirectory() as music:
        run_scenario(wine_run, helper, ["pause", windows_path(music)], capture)
    left = read_capture(capture)
    runs = segments(left)
    if len(runs) != 2:
        fail(f"heard {len(runs)} stretches of sound, expected 2: {runs}")
    print(f"silence before the first resume: {runs[0][0] / RATE:.3f} s")
    if runs[0][0] / RATE < 0.8:
        fail("the held output was heard before resume_music")
    first, frequency, _ = describe(left, *runs[0])
    expect_close("heard between resume and pause", first, 0.5, 0.25)
    expect_close("frequency", frequency, 440, 9)
    paused = (runs[1][0] - runs[0][1]) / RATE
    print(f"  silence while paused: {paused:.3f} s")
    if paused < 0.5:
        fail("the paused output was heard")
    second, frequency, _ = describe(left, *runs[1])
    expect_close("frequency", frequency, 440, 9)
    # Nothing lost to the pause: the rest of the track follows.
    expect_close("heard in all", first + second, 3.0, 0.12)


def window_tones(left, first, end, tones, window=2205):
    """The tone of each 50 ms window of a run, by zero crossings: one of
    `tones` within 5 %, or None (a boundary, a dropout)."""
    found = []
    for start in range(first, end - window + 1, window):
        chunk = left[start:start + window]
        crossings = 0
        previous = 0
        for s in chunk:
            sign = 1 if s > 64 else (-1 if s < -64 else 0)
            if sign != 0:
                if previous != 0 and sign != previous:
                    crossings += 1
                previous = sign
        frequency = crossings / 2 / (window / RATE)
        found.append(next((t for t in tones if abs(frequency - t) < t * 0.05), None))
    return found


def scenario_fe_cut(wine_run, helper, folder, capture):
    with tempfile.TemporaryDirectory() as music:
        run_scenario(wine_run, helper, ["fe_cut", windows_path(music)], capture)
    left = read_capture(capture)
    tones = []
    for run in segments(left):
        tones += window_tones(left, run[0], run[1], (440, 660))
    front = tones.count(440) * 0.05
    race = tones.count(660) * 0.05
    print(f"heard the FE track (440 Hz) for {front:.2f} s, then the IG track (660 Hz) for {race:.2f} s")
    if 660 not in tones or 440 in tones[tones.index(660):]:
        fail("the FE track was heard after the IG track started")
    # A second of it, then its half-second fade.
    expect_close("FE track heard", front, 1.55, 0.35)
    expect_close("IG track heard", race, 1.45, 0.15)


def scenario_universal(wine_run, helper, folder, capture):
    with tempfile.TemporaryDirectory() as music:
        run_scenario(wine_run, helper, ["universal", windows_path(music)], capture)
    left = read_capture(capture)
    runs = segments(left)
    if not runs:
        fail("no music in universal mode")
    if len(runs) != 1:
        fail(f"heard {len(runs)} stretches of sound, expected 1: {runs}")
    check_tone("the track", left, runs[0], 440, 1.5, FULL_RMS * 0.25)  # volume 25 at start


SCENARIOS = {"formats": scenario_formats, "volume": scenario_volume, "pause": scenario_pause,
             "fe_cut": scenario_fe_cut, "universal": scenario_universal}


def main():
    scenario, wine_run, helper, folder = sys.argv[1:5]
    with tempfile.TemporaryDirectory() as scratch:
        SCENARIOS[scenario](wine_run, helper, folder, os.path.join(scratch, "capture.raw"))
    print("PASS")


if __name__ == "__main__":
    main()
