#!/usr/bin/env python3
"""The CPU time per frame the overlay adds to the game, hidden and shown,
measured in the demo host against the same host without the plug-in, in the
same run. Prints one table per render API.

    overlay_benchmark.py --build BUILD_DIR [--frames N] [--library-frames N]
                         [--rounds N] [API...]

Each round runs the host once without the plug-in, once with it over a
library of 20 tracks, as many as the Playlist shows at once (hidden, then
shown after F11, then with the Actions menu open, then with the Playlist
open), and once with it over a library of 10,000 tracks (shown, then with
the Playlist open); the figures are the medians over the rounds. The last
lines tell what the open Playlist adds to the shown window over each
library. The music is held (game 1 loads no package): the tracks stay still. That run measures
fewer frames (--library-frames): a frame of the long list took a second of
wall-clock time under emulation before the list drew only its rows in view. "game thread" is the CPU of the thread that renders,
where the overlay does its work; "process" adds every other thread (the
player's, the driver's).

The host runs as "zyn_benchmark_host.exe", for which Wine's Direct3D is told
to run on the calling thread: with its command-stream thread, the game thread
spends most of its time spinning while it waits for that thread, and the
overlay's own work drowns in the wait. Wine's thread clocks tick in 10 ms, so
a figure over N frames is good to 10 ms / N.
"""
import argparse
import os
import subprocess
import sys
import tempfile

from scenario_support import WINE_RUN, make_library, median, run_host

APIS = ["d3d9", "d3d10", "d3d11", "opengl"]
WARM_UP_FRAMES = 30
SMALL_LIBRARY = 20
LIBRARY_TRACKS = 10000
ROWS = ["no-plugin", "hidden", "shown", "actions-menu", f"playlist-{SMALL_LIBRARY}",
        f"shown-{LIBRARY_TRACKS}", f"playlist-{LIBRARY_TRACKS}"]
HOST_NAME = "zyn_benchmark_host.exe"


def run_direct3d_on_the_game_thread():
    key = f"HKCU\\Software\\Wine\\AppDefaults\\{HOST_NAME}\\Direct3D"
    subprocess.run([WINE_RUN, "reg", "add", key, "/v", "csmt", "/t", "REG_DWORD", "/d", "0",
                    "/f"], check=True, capture_output=True)


def measure(build, api, frames, plugin, library=False):
    """{name: (game thread us, process us, wall us) per frame} of one host run."""
    if library:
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
    elif plugin:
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
    else:
        script = f"wait {WARM_UP_FRAMES} frames\nmeasure no-plugin {frames}\n"
    options = ["--api", api] + ([] if plugin else ["--no-plugin"])
    with tempfile.TemporaryDirectory(prefix="zyn-benchmark-") as folder:
        if plugin:
            make_library(folder, LIBRARY_TRACKS if library else SMALL_LIBRARY, seconds=1)
        run = run_host(build, folder, script, options=options, host_name=HOST_NAME,
                       env={"ZYN_TIMEOUT": str(600 + frames * (10 if library else 4))})
        records = run.records("measure")
        if run.code != 0 or not records:
            raise RuntimeError(f"{api}: the host failed\n{run.describe()}")
    return {name: tuple(int(value) / int(count) for value in values)
            for name, count, *values in records}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--frames", type=int, default=300)
    parser.add_argument("--library-frames", type=int, default=100)
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("apis", nargs="*", default=APIS)
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    run_direct3d_on_the_game_thread()
    print(f"{args.frames} frames per figure ({args.library_frames} over the library), "
          f"median of {args.rounds} rounds; "
          "microseconds per frame; 'of frame' is the added game-thread CPU over the bare "
          "frame's wall-clock time")
    for api in args.apis:
        rounds = []
        for _ in range(args.rounds):
            rounds.append({**measure(build, api, args.frames, False),
                           **measure(build, api, args.frames, True),
                           **measure(build, api, args.library_frames, True, library=True)})
        figures = {name: [median(r[name][i] for r in rounds) for i in range(3)]
                   for name in rounds[0]}
        bare_thread, bare_process, bare_wall = figures["no-plugin"]
        print(f"\n== {api}")
        print(f"{'':14}{'game thread':>12}{'added':>9}{'of frame':>10}"
              f"{'process':>10}{'added':>9}{'wall':>9}")
        for name in ROWS:
            thread, process, wall = figures[name]
            print(f"{name:14}{thread:12.0f}{thread - bare_thread:9.0f}"
                  f"{(thread - bare_thread) / bare_wall:10.1%}"
                  f"{process:10.0f}{process - bare_process:9.0f}{wall:9.0f}", flush=True)
        for tracks, shown in [(SMALL_LIBRARY, "shown"), (LIBRARY_TRACKS, f"shown-{LIBRARY_TRACKS}")]:
            added = figures[f"playlist-{tracks}"][0] - figures[shown][0]
            print(f"the open Playlist of {tracks} tracks adds {added:.0f} us of game-thread CPU "
                  "per frame to the shown window", flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
