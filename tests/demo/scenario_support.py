"""What the end-to-end scenarios share: running the demo host under Wine in a
game folder of its own, reading its report, its screenshots and the sound it
played, and the runner that each scenario file ends with.
"""

import argparse
import array
import contextlib
import math
import os
import shutil
import struct
import subprocess
import tempfile
import sys
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "support"))
from sound_capture import mixed_capture  # noqa: E402
WINE_RUN = os.path.join(HERE, "..", "..", "tools", "wine-run")
CLEAR_COLOUR = (32, 64, 128)
# Fonts of the machine's font packages, under the names the overlay loads.
FONT_FILES = [
    ("/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf", "NotoSans-Regular.ttf"),
    ("/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc", "NotoSansJP-Regular.ttf"),
    ("/usr/share/fonts/truetype/noto/NotoSansSymbols2-Regular.ttf", "NotoEmoji-Regular.ttf"),
]


# The size of the shared display (tools/wine-env.sh), and of every display of
# a test's own: Wine keeps one idea of the screen per session.
DISPLAY_SIZE = (1280, 1024)


class Display:
    """A private Xvfb: started on a free display number, ended with its clients."""

    def __init__(self):
        read_end, write_end = os.pipe()
        self.server = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0",
             f"{DISPLAY_SIZE[0]}x{DISPLAY_SIZE[1]}x24", "-nolisten", "tcp"],
            pass_fds=[write_end], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        with os.fdopen(read_end) as number:
            self.name = ":" + number.readline().strip()
        if self.name == ":":
            self.close()
            raise AssertionError("Xvfb did not start")

    def close(self):
        self.server.terminate()
        self.server.wait()


class Run:
    def __init__(self, folder, completed):
        self.folder = folder  # the host's current directory
        self.code = completed.returncode
        self.output = completed.stdout + completed.stderr
        report = os.path.join(folder, "host-report.txt")
        self.lines = []
        if os.path.exists(report):
            with open(report, encoding="latin-1") as text:
                self.lines = [line.rstrip("\n").split("\t") for line in text]

    def records(self, kind):
        return [line[1:] for line in self.lines if line[0] == kind]

    def describe(self):
        report = "\n".join("\t".join(line) for line in self.lines)
        return (f"exit code {self.code}\n--- output:\n{self.output}\n--- report:\n{report}"
                f"\n--- captured streams:\n{self.streams()}")

    def streams(self):
        """Each sound stream captured in the folder: its file, length and start."""
        lines = []
        for name in sorted(os.listdir(self.folder)):
            if name.endswith(".start"):
                stream = os.path.join(self.folder, name[:-len(".start")])
                with open(os.path.join(self.folder, name)) as start:
                    began = start.read().strip()
                seconds = os.path.getsize(stream) / 4 / 44100 if os.path.exists(stream) else 0
                lines.append(f"{os.path.basename(stream)}\t{seconds:.2f} s\tfrom {began} ns")
        return "\n".join(lines) or "none"


def run_host(build, folder, script, options=(), game="SPEED2.exe", plugin="zyn.x86.asi",
             env=None, workdir=None, host="zyn_demo_host.exe", host_name="zyn_demo_host.exe"):
    """Runs the host from `folder`, set up as a game folder: the game's executable
    name (None for none) and the plug-in built as `plugin` (None for none). The
    current directory is `workdir`, by default the folder itself. The host
    built as `host` is copied in as `host_name`."""
    workdir = workdir or folder
    shutil.copy(os.path.join(build, host), os.path.join(folder, host_name))
    if plugin:
        shutil.copy(os.path.join(build, plugin), os.path.join(folder, "zyn.x86.asi"))
    if game:
        open(os.path.join(workdir, game), "wb").close()
    with open(os.path.join(workdir, "scenario.txt"), "w") as out:
        out.write(script)
    command = [WINE_RUN, os.path.join(folder, host_name), "--script", "scenario.txt",
               *options]
    # A scenario that clicks runs apart (ZYN_HOST_APART, set by the tests that
    # click): on a display of its own, where no other test's window takes the
    # keyboard's focus, and on a desktop of its own, whose front is its alone.
    display = Display() if os.environ.get("ZYN_HOST_APART") == "1" else None
    apart = {"ZYN_DISPLAY": display.name, "ZYN_HOST_DESKTOP": "1"} if display else {}
    try:
        # The host bounds each of its waits itself; this bound is for a host
        # that hangs, and leaves room for a slow start on a busy machine.
        completed = subprocess.run(command, cwd=workdir, capture_output=True, text=True,
                                   errors="replace",
                                   env={"ZYN_TIMEOUT": "240", **os.environ, **apart,
                                        **(env or {})})
    finally:
        if display:
            display.close()
    return Run(workdir, completed)


def i386_way():
    """How this machine runs 32-bit programs, as tools/setup-machine.sh chose:
    "qemu" while its emulator entry is on, else "native"."""
    try:
        with open("/proc/sys/fs/binfmt_misc/zyn-qemu-i386") as entry:
            return "qemu" if entry.readline().strip() == "enabled" else "native"
    except OSError:
        return "native"


def check(condition, message, run=None):
    """Fails the scenario with the message, and the host's run when given."""
    if not condition:
        raise AssertionError(f"{message}\n{run.describe()}" if run else message)


def read_png(path):
    """Decodes an 8-bit RGB PNG (filter type 0 rows) into (width, height, rows)."""
    with open(path, "rb") as file:
        data = file.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise AssertionError(f"{path}: not a PNG file")
    at, idat, header = 8, b"", None
    while at < len(data):
        size, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + size]
        (crc,) = struct.unpack(">I", data[at + 8 + size:at + 12 + size])
        if zlib.crc32(kind + body) != crc:
            raise AssertionError(f"{path}: bad CRC in chunk {kind}")
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        at += 12 + size
    width, height, depth, colour = header[:4]
    if (depth, colour) != (8, 2):
        raise AssertionError(f"{path}: not 8-bit RGB")
    raw = zlib.decompress(idat)
    stride = width * 3 + 1
    rows = [raw[y * stride + 1:(y + 1) * stride] for y in range(height)]
    if any(raw[y * stride] != 0 for y in range(height)):
        raise AssertionError(f"{path}: unexpected row filter")
    return width, height, rows


def pixel(image, x, y):
    return tuple(image[2][y][x * 3:x * 3 + 3])


def make_tone(path, seconds, frequency):
    """A stereo 16-bit tone file, in the format its extension names."""
    subprocess.run(["sox", "-q", "-n", "-r", "44100", "-c", "2", "-b", "16", "-e", "signed", path,
                    "synth", str(seconds), "sine", str(frequency), "vol", "0.4"], check=True)


def make_library(folder, count, seconds=120, tone=440):
    """A music folder of `count` tracks, "Band 00000 - Song 00000.wav" and on,
    each a hard link of one tone file: a large library at the disk cost of one
    track. Gives the names in the order of their numbers."""
    music = os.path.join(folder, "Music")
    os.makedirs(music, exist_ok=True)
    source = os.path.join(folder, "library-tone.wav")
    make_tone(source, seconds, tone)
    names = [f"Band {i:05d} - Song {i:05d}" for i in range(count)]
    for name in names:
        os.link(source, os.path.join(music, name + ".wav"))
    return names


def captured_sound(path):
    """Mono samples of the captured 44.1 kHz stereo 16-bit PCM, left channel,
    every output stream of the run mixed."""
    return mixed_capture(path)[0::2]


def loudness(samples):
    return math.sqrt(sum(s * s for s in samples) / len(samples)) if samples else 0.0


def frequency(samples):
    """Pitch from the rising zero crossings: their count over the time from
    the first to the last, each placed between its two samples. Counted
    whole, 100 ms of a tone that fits them an exact number of times read one
    period short or not, by where the block's edges cut it (330 Hz as 320)."""
    crossings = [i + a / (a - b) for i, (a, b) in enumerate(zip(samples, samples[1:])) if a < 0 <= b]
    if len(crossings) < 2:
        return 0.0
    return (len(crossings) - 1) * 44100 / (crossings[-1] - crossings[0])


def loud_part(samples, threshold=1000):
    """The samples of the 10 ms blocks that are not silent."""
    out = array.array("h")
    for start in range(0, len(samples) - 441, 441):
        block = samples[start:start + 441]
        if loudness(block) > threshold:
            out.extend(block)
    return out


def tone_blocks(samples, tones):
    """(block index, tone, level) of each loud 100 ms block that holds one of
    `tones`."""
    for start in range(0, len(samples) - 4410, 4410):
        block = samples[start:start + 4410]
        heard = frequency(block)
        tone = min(tones, key=lambda t: abs(t - heard))
        level = loudness(block)
        if level > 300 and abs(tone - heard) < tone * 0.03:
            yield start // 4410, tone, level


def steady_tones(samples, tones):
    """(tone, level) of each loud 100 ms block that holds one of `tones`."""
    return [(tone, level) for _, tone, level in tone_blocks(samples, tones)]


def tone_stretches(samples, tones):
    """[tone, first block, blocks holding it] of each stretch of one of
    `tones`, in 100 ms blocks; blocks that hold none of them (quiet, or cut
    short by a stall of the emulated output) do not end a stretch."""
    stretches = []
    for index, tone, _ in tone_blocks(samples, tones):
        if stretches and stretches[-1][0] == tone:
            stretches[-1][2] += 1
        else:
            stretches.append([tone, index, 1])
    return stretches


def tones_in_turn(samples, tones):
    """The tones heard one after the other, each once per stretch of it. A
    stall of the emulated output cuts a tone short now and then, which reads
    as a block of another pitch: a tone counts once it holds three blocks
    (300 ms)."""
    heard = []
    for tone, _, blocks in tone_stretches(samples, tones):
        if blocks >= 3 and (not heard or heard[-1] != tone):
            heard.append(tone)
    return heard


def clear_everywhere(image, points):
    return all(pixel(image, x, y) == CLEAR_COLOUR for x, y in points)


# Script steps that show the control window and open its Actions menu.
OPEN_ACTIONS = """
    press F11
    wait until drawn 795 5     # the menu bar
    click 36 10                # Actions
    wait until drawn 29 77     # its Skip button
"""

GRID = [(x, y) for x in range(0, 800, 97) for y in range(0, 600, 83)]
MENU_BAR = [(x, y) for x in range(0, 320, 3) for y in range(2, 18, 2)]


def is_ink(image, x, y):
    """The overlay's text is near white; nothing else it draws is."""
    return min(pixel(image, x, y)) > 150


def text_lines(image, left, top, right, bottom):
    """The (top, bottom, left, right) boxes of the lines of text in a region,
    from the top; bottom and right are inclusive."""
    rows = [y for y in range(top, bottom) if any(is_ink(image, x, y) for x in range(left, right))]
    lines = []
    for y in rows:
        if lines and y == lines[-1][1] + 1:
            lines[-1][1] = y
        else:
            lines.append([y, y])
    boxes = []
    for first, last in lines:
        columns = [x for x in range(left, right)
                   if any(is_ink(image, x, y) for y in range(first, last + 1))]
        boxes.append((first, last, columns[0], columns[-1]))
    return boxes


def ink_mask(image, box, width):
    """The ink of a line box, `width` columns from its left edge."""
    top, bottom, left, _ = box
    return [[is_ink(image, x, y) for x in range(left, left + width)] for y in range(top, bottom + 1)]


def menu_bar_height(image):
    """The main menu bar spans the window's width: its rows at the right edge."""
    return next(y for y in range(image[1]) if pixel(image, image[0] - 5, y) == CLEAR_COLOUR)


# The built-in font's advance: every character is 7 pixels wide.
BUILT_IN_ADVANCE = 7


def track_keys(folder):
    """The track keys of the configuration file the plug-in wrote, in its order."""
    with open(os.path.join(folder, "zyn.x86.ini"), encoding="utf-8") as ini:
        text = ini.read()
    section = text[text.index("[trax]") + len("[trax]"):]
    return [line.split(" = ")[0] for line in section.splitlines() if " = " in line]


def median(values):
    values = sorted(values)
    return values[len(values) // 2]


def run_scenarios(scenarios):
    """The command line of a scenario file: --build BUILD_DIR [--keep FOLDER]
    SCENARIO. With --keep the scenario runs in FOLDER (emptied first), which
    is left behind for a look at the host's report, screenshots and sound."""
    table = {function.__name__: function for function in scenarios}
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--keep")
    parser.add_argument("scenario", choices=sorted(table))
    args = parser.parse_args()
    if args.keep:
        shutil.rmtree(args.keep, ignore_errors=True)
        os.makedirs(args.keep)
        folder = contextlib.nullcontext(os.path.abspath(args.keep))
    else:
        folder = tempfile.TemporaryDirectory(prefix="zyn-scenario-")
    with folder as path:
        try:
            table[args.scenario](os.path.abspath(args.build), path)
        except AssertionError as failure:
            print(f"FAIL {args.scenario}: {failure}")
            return 1
    print(f"PASS {args.scenario}")
    return 0
