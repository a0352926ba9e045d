"""The sound a Windows program played, as tools/capture-stream kept it: one raw
file per output stream (44.1 kHz stereo signed 16-bit), the first at the path
ZYN_AUDIO_CAPTURE named, the next ones at that path with ".1", ".2" and on,
each beside a ".start" file with the wall-clock time of its first sound.

    stereo = mixed_capture(path)      interleaved left and right samples

The streams are mixed as a listener hears them: each placed at the time its
first sound came, summed, and clipped to 16 bits.
"""
import array
import os
import sys

RATE = 44100


def stream_files(path):
    """(file, start in nanoseconds) of each stream kept at `path`, in order."""
    streams = []
    index = 0
    while True:
        name = path if index == 0 else f"{path}.{index}"
        if not os.path.exists(name):
            return streams
        try:
            with open(name + ".start") as start:
                streams.append((name, int(start.read().split()[0])))
        except (OSError, IndexError, ValueError):
            streams.append((name, None))
        index += 1


def read_stream(name):
    samples = array.array("h")
    with open(name, "rb") as raw:
        data = raw.read()
    samples.frombytes(data[: len(data) // 4 * 4])
    if sys.byteorder != "little":
        samples.byteswap()
    return samples


def mixed_capture(path):
    """The interleaved stereo samples of every stream at `path`, mixed; empty
    when nothing was captured."""
    streams = [(read_stream(name), start) for name, start in stream_files(path)]
    if len(streams) == 1:
        return streams[0][0]
    known = [start for _, start in streams if start is not None]
    first = min(known) if known else 0
    placed = [(samples, 0 if start is None else (start - first) * RATE // 1_000_000_000)
              for samples, start in streams]
    frames = max((offset + len(samples) // 2 for samples, offset in placed), default=0)
    mix = [0] * (frames * 2)
    for samples, offset in placed:
        at = offset * 2
        for i, sample in enumerate(samples):
            mix[at + i] += sample
    return array.array("h", (max(-32768, min(32767, s)) for s in mix))
