#!/usr/bin/env python3
"""What the plug-in costs a game when it starts and when the control window
first shows, and the memory it adds, with and without the three font files.
Prints one table per render API, and which way the machine ran the 32-bit
programs (natively, or through qemu's emulator).

    startup_cost_benchmark.py --build BUILD_DIR [--plugin ASI] [--rounds N] [API...]

Per run of the host: the wall-clock time of the first frame (the plug-in sets
the player and the overlay up on it; also the game thread's CPU time in it),
of the three frames after F11 together (the window's first frame among them)
and of a shown frame, beside the same host's without the plug-in (the "bare"
columns); and the memory the plug-in adds once started (hidden), shown, and
with the Playlist menu open, against the same host without it. Two memory
figures: the process's private memory as Wine counts it, and the heap blocks
in use. Wine's figure includes the native libraries behind it, a software
renderer and the sound system, which on Windows are a graphics driver and a
sound system the game has loaded already; the heap blocks are the plug-in's
own allocations and those Windows makes for it. The host plays sound of its
own in both runs, as a game does. --plugin measures another build of the
plug-in (an older one, for a before and after). The figures are medians over
the rounds; music is a library of Japanese names.
"""
import argparse
import os
import shutil
import sys
import tempfile

from overlay_benchmark import HOST_NAME, run_direct3d_on_the_game_thread
from scenario_support import FONT_FILES, i386_way, make_tone, median, run_host

APIS = ["d3d9", "d3d11"]
SHOWN_FRAMES = 20

WITH_PLUGIN = f"""
    measure first-frame 1
    wait 30 frames
    memory hidden
    press F11
    measure first-shown 3
    wait until drawn 795 5
    wait 10 frames
    measure shown {SHOWN_FRAMES}
    memory shown
    click 100 10
    wait until drawn 105 32
    memory playlist
"""
WITHOUT_PLUGIN = f"""
    measure first-frame 1
    wait 30 frames
    memory hidden
    measure first-shown 3
    wait 10 frames
    measure shown {SHOWN_FRAMES}
    memory shown
    memory playlist
"""
JAPANESE_NAMES = ["宇多田ヒカル - 花火", "椎名林檎 - 東京の雨", "久石譲 - 夜明けの風",
                  "坂本龍一 - 青い空と海", "中島みゆき - 星に願いを", "山下達郎 - 夏の終わり"]


def set_up_game(folder, fonts):
    os.makedirs(os.path.join(folder, "Music"))
    for number, name in enumerate(JAPANESE_NAMES):
        make_tone(os.path.join(folder, "Music", name + ".wav"), 5, 300 + 40 * number)
    if fonts:
        os.makedirs(os.path.join(folder, "zyn", "fonts"))
        for source, name in FONT_FILES:
            shutil.copy(source, os.path.join(folder, "zyn", "fonts", name))


def run_once(build, api, fonts, plugin):
    """({measure name: wall ms}, {memory name: private MB, memory name + " heap":
    heap MB}) of one host run."""
    with tempfile.TemporaryDirectory(prefix="zyn-benchmark-") as folder:
        set_up_game(folder, fonts)
        options = ["--api", api, "--game-sound"] + ([] if plugin else ["--no-plugin"])
        # Japanese names need a code page that holds them.
        run = run_host(build, folder, WITH_PLUGIN if plugin else WITHOUT_PLUGIN,
                       options=options, host_name=HOST_NAME, plugin=plugin or "zyn.x86.asi",
                       env={"LC_ALL": "ja_JP.UTF-8"})
        if run.code != 0 or not run.records("memory"):
            raise RuntimeError(f"{api}: the host failed\n{run.describe()}")
        # Per frame, but the frames after F11 together: the key reaches the
        # window during one of them, and the window shows on the next.
        times = {name: int(wall) / (1 if name == "first-shown" else int(frames)) / 1000
                 for name, frames, _, _, wall in run.records("measure")}
        # On a busy machine the wall clock also counts other programs' time.
        times.update({name + " cpu": int(cpu) / 1000
                      for name, _, cpu, _, _ in run.records("measure") if name == "first-frame"})
        memory = {name: int(private) / 2**20 for name, private, _, _ in run.records("memory")}
        memory.update({name + " heap": int(heap) / 2**20
                       for name, _, _, heap in run.records("memory")})
        return times, memory


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--plugin", help="another zyn.x86.asi to measure")
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("apis", nargs="*", default=APIS)
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    plugin = os.path.abspath(args.plugin) if args.plugin else "zyn.x86.asi"
    run_direct3d_on_the_game_thread()
    print(f"32-bit programs ran {'natively' if i386_way() == 'native' else 'through qemu'}; "
          f"median of {args.rounds} rounds; frames in ms of wall-clock time, memory in MB "
          "added to the host's: private memory as Wine counts it (with its native renderer "
          "and sound system), and heap blocks in use")
    for api in args.apis:
        print(f"\n== {api}")
        print(f"{'fonts':7}{'first':>8}{'bare':>8}{'cpu':>8}{'bare':>8}{'3 at F11':>9}"
              f"{'bare':>8}{'shown':>8}{'first/shown':>12}{'hidden':>8}{'shown':>8}"
              f"{'playlist':>9}{'heap':>7}{'shown':>7}{'playlist':>9}")
        for fonts in [False, True]:
            runs = [(run_once(build, api, fonts, None), run_once(build, api, fonts, plugin))
                    for _ in range(args.rounds)]

            def time(name):
                return median(with_it[0][name] for _, with_it in runs)

            def bare_time(name):
                return median(bare[0][name] for bare, _ in runs)

            def added(name):
                return median(with_it[1][name] - bare[1][name] for bare, with_it in runs)

            print(f"{'yes' if fonts else 'no':7}{time('first-frame'):8.1f}"
                  f"{bare_time('first-frame'):8.1f}{time('first-frame cpu'):8.1f}"
                  f"{bare_time('first-frame cpu'):8.1f}{time('first-shown'):9.1f}"
                  f"{bare_time('first-shown'):8.1f}{time('shown'):8.1f}"
                  f"{time('first-frame') / time('shown'):12.1f}"
                  f"{added('hidden'):8.1f}{added('shown'):8.1f}"
                  f"{added('playlist'):9.1f}{added('hidden heap'):7.1f}"
                  f"{added('shown heap'):7.1f}{added('playlist heap'):9.1f}", flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
