#!/usr/bin/env python3
"""The CPU time per frame the overlay adds to the game, hidden and shown,
measured in the demo host against the same host without the plug-in, in the
same run. Prints one table per render API, and which way the machine ran the
32-bit programs (natively, or through qemu's emulator).

    overlay_benchmark.py --build BUILD_DIR [--frames N] [--library-frames N]
                         [--rounds N] [API...]

Each round runs the host once without the plug-in, once without it playing a
tone of its own through SDL's audio output, the way the plug-in's music takes
("no-plugin-tone": what any music costs the game, whoever plays it), once
with the plug-in over a library of 20 tracks, as many as the Playlist shows
at once (hidden, then shown after F11, then with the Actions menu open, then
with the Playlist open), once with it playing that library's music in the
menus, hidden ("hidden-playing"), and once with it over a library of 10,000
tracks (shown, then with the Playlist open), and once each with and without
the plug-in in a game that reads a pad of its own, connected ("no-plugin-pad",
"hidden-pad": the stand-in pad as the game's xinput1_3.dll, which the hidden
plug-in then reads once a frame for its chord; "hidden" is the plug-in with no
pad connected, which reads none); the figures are the medians over the
rounds. The last lines tell what the open Playlist adds to the shown
window over each library, and what the playing plug-in adds over the game's
own tone. In the other runs the music is held (game 1 loads no package): the
tracks stay still. The library run measures fewer frames (--library-frames).
"game thread" is the CPU of the thread that renders, where the overlay does
its work; "process" adds every other thread (the player's, the driver's,
the audio output's).

The host runs as "zyn_benchmark_host.exe", for which Wine's Direct3D is told
to run on the calling thread: with its command-stream thread, the game thread
spends most of its time spinning while it waits for that thread, and the
overlay's own work drowns in the wait. Wine's thread clocks tick in 10 ms, so
a figure over N frames is good to 10 ms / N: natively the default is 3,000
frames a figure, through the emulator 300.
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile

from scenario_support import WINE_RUN, i386_way, make_library, median, run_host

APIS = ["d3d9", "d3d10", "d3d11", "opengl", "d3d8", "d3d7"]
WARM_UP_FRAMES = 30
SMALL_LIBRARY = 20
LIBRARY_TRACKS = 10000
ROWS = ["no-plugin", "no-plugin-tone", "no-plugin-pad", "hidden", "hidden-pad", "hidden-playing",
        "shown", "actions-menu", f"playlist-{SMALL_LIBRARY}", f"shown-{LIBRARY_TRACKS}",
        f"playlist-{LIBRARY_TRACKS}"]
# Longer than a run: no track ends while the music plays.
TRACK_SECONDS = 600
HOST_NAME = "zyn_benchmark_host.exe"


def run_direct3d_on_the_game_thread():
    key = f"HKCU\\Software\\Wine\\AppDefaults\\{HOST_NAME}\\Direct3D"
    subprocess.run([WINE_RUN, "reg", "add", key, "/v", "csmt", "/t", "REG_DWORD", "/d", "0",
                    "/f"], check=True, capture_output=True)


def measure(build, api, frames, run):
    """{name: (game thread us, process us, wall us) per frame} of one host
    run: "bare", "tone", "bare-pad", "pad", "plugin", "playing" or "library"."""
    env = {}
    options = ["--api", api]
    library = SMALL_LIBRARY
    if run == "library":
        library = LIBRARY_TRACKS
        script = f"""
            wait until subclassed
            wait {WARM_UP_FRAMES} frames
            press F11
            wait 10 frames
            measure shown-{LIBRARY_TRACKS} {frames}
            click 100 10
            wait 10 frames
            measure playlist-{LIBRARY_TRACKS} {frames}
        """
    elif run == "plugin":
        script = f"""
            wait {WARM_UP_FRAMES} frames
            measure hidden {frames}
            press F11
            wait 10 frames
            measure shown {frames}
            click 36 10
            wait 10 frames
            measure actions-menu {frames}
            mouse 100 10               # Playlist, taking over from the open Actions
            wait 10 frames
            measure playlist-{SMALL_LIBRARY} {frames}
        """
    elif run == "playing":
        # Game 1 announces the track in its banner: no toast is drawn.
        script = f"""
            wait {WARM_UP_FRAMES} frames
            package FrontEnd.fng
            flow 3
            wait until sound
            wait until captured 1000 ms  # the fade in
            measure hidden-playing {frames}
        """
    elif run == "pad":
        # Once the plug-in has found the pad it reads it at each frame.
        script = f"""
            wait until pad-read
            wait {WARM_UP_FRAMES} frames
            measure hidden-pad {frames}
        """
        options.append("--pad")
    elif run == "bare-pad":
        script = f"wait {WARM_UP_FRAMES} frames\nmeasure no-plugin-pad {frames}\n"
        options += ["--no-plugin", "--pad"]
    elif run == "tone":
        script = f"wait {WARM_UP_FRAMES} frames\nmeasure no-plugin-tone {frames}\n"
        options += ["--no-plugin", "--game-tone", "440"]
    else:
        script = f"wait {WARM_UP_FRAMES} frames\nmeasure no-plugin {frames}\n"
        options.append("--no-plugin")
    with tempfile.TemporaryDirectory(prefix="zyn-benchmark-") as folder:
        if "--no-plugin" not in options:
            make_library(folder, library, seconds=TRACK_SECONDS if run == "playing" else 1)
        if "--pad" in options:
            shutil.copy(os.path.join(build, "stand_in", "xinput1_3.dll"), folder)
        if run == "playing":
            env["ZYN_AUDIO_CAPTURE"] = os.path.join(folder, "audio.raw")
        per_frame_seconds = 10 if run == "library" else 4
        run_result = run_host(build, folder, script, options=options, host_name=HOST_NAME,
                              env={"ZYN_TIMEOUT": str(600 + frames * per_frame_seconds), **env})
        records = run_result.records("measure")
        if run_result.code != 0 or not records:
            raise RuntimeError(f"{api}: the host failed\n{run_result.describe()}")
    return {name: tuple(int(value) / int(count) for value in values)
            for name, count, *values in records}


def main():
    way = i386_way()
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--frames", type=int, default=3000 if way == "native" else 300)
    parser.add_argument("--library-frames", type=int, default=1000 if way == "native" else 100)
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("apis", nargs="*", default=APIS)
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    run_direct3d_on_the_game_thread()
    print(f"32-bit programs ran {'natively' if way == 'native' else 'through qemu'}; "
          f"{args.frames} frames per figure ({args.library_frames} over the library), "
          f"median of {args.rounds} rounds; "
          "microseconds per frame; 'of frame' is the added game-thread CPU over the bare "
          "frame's wall-clock time; 'spread' is how far apart the rounds' wall times lie")
    for api in args.apis:
        rounds = []
        for _ in range(args.rounds):
            figures = {}
            for run in ["bare", "tone", "bare-pad", "plugin", "pad", "playing", "library"]:
                frames = args.library_frames if run == "library" else args.frames
                figures.update(measure(build, api, frames, run))
            rounds.append(figures)
        figures = {name: [median(r[name][i] for r in rounds) for i in range(3)]
                   for name in rounds[0]}
        bare_thread, bare_process, bare_wall = figures["no-plugin"]
        print(f"\n== {api}")
        print(f"{'':16}{'game thread':>12}{'added':>9}{'of frame':>10}"
              f"{'process':>10}{'added':>9}{'wall':>9}{'added':>9}{'spread':>9}")
        for name in ROWS:
            thread, process, wall = figures[name]
            walls = [r[name][2] for r in rounds]
            print(f"{name:16}{thread:12.0f}{thread - bare_thread:9.0f}"
                  f"{(thread - bare_thread) / bare_wall:10.1%}"
                  f"{process:10.0f}{process - bare_process:9.0f}{wall:9.0f}{wall - bare_wall:9.0f}"
                  f"{max(walls) - min(walls):9.0f}", flush=True)
        for tracks, shown in [(SMALL_LIBRARY, "shown"), (LIBRARY_TRACKS, f"shown-{LIBRARY_TRACKS}")]:
            added = figures[f"playlist-{tracks}"][0] - figures[shown][0]
            print(f"the open Playlist of {tracks} tracks adds {added:.0f} us of game-thread CPU "
                  "per frame to the shown window", flush=True)
        pad = [hidden - bare for hidden, bare in zip(figures["hidden-pad"], figures["no-plugin-pad"])]
        no_pad = [hidden - bare for hidden, bare in zip(figures["hidden"], figures["no-plugin"])]
        print(f"hidden, the plug-in adds {pad[0]:.0f} us of game-thread CPU and {pad[2]:.0f} us of "
              f"wall time per frame with a pad connected, {no_pad[0]:.0f} us and {no_pad[2]:.0f} us "
              "with none", flush=True)
        tone, playing = figures["no-plugin-tone"], figures["hidden-playing"]
        print(f"the hidden plug-in playing music adds {playing[0] - tone[0]:.0f} us of game-thread "
              f"CPU, {playing[1] - tone[1]:.0f} us of process CPU and {playing[2] - tone[2]:.0f} us "
              "of wall time per frame over the game playing a tone of its own", flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
