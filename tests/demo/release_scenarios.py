#!/usr/bin/env python3
"""The release as a player downloads it: the zips that tools/release_zips.sh
makes from this build, unpacked and checked, and the plug-in from the zip
loaded into the demo host.

    release_scenarios.py --build BUILD_DIR SCENARIO
"""
import os
import re
import struct
import subprocess
import sys
import zipfile
import zlib

from scenario_support import HERE, check, run_host, run_scenarios

RELEASE_ZIPS = os.path.join(HERE, "..", "..", "tools", "release_zips.sh")
PLAYER_FILES = {"zyn.x86.asi", "README.txt", "LICENSE.txt", "THIRD-PARTY-NOTICES.txt"}
LINKED_COMPONENTS = ["Dear ImGui", "FreeType", "SDL2", "SDL2_mixer", "mpg123", "libvorbis",
                     "libFLAC", "Opus", "opusfile", "libogg", "mingw-w64 runtime",
                     "GCC runtime libraries"]


def pe_sections(image):
    """(machine, characteristics, optional header magic, {section name: bytes})."""
    (pe,) = struct.unpack_from("<I", image, 0x3C)
    if image[pe:pe + 4] != b"PE\0\0":
        raise AssertionError("not a PE image")
    machine, count, _, symbols, symbol_count, optional_size, characteristics = struct.unpack_from(
        "<HHIIIHH", image, pe + 4)
    (magic,) = struct.unpack_from("<H", image, pe + 24)
    strings = symbols + symbol_count * 18  # the COFF string table: long section names
    sections = {}
    at = pe + 24 + optional_size
    for _ in range(count):
        raw_name = image[at:at + 8].rstrip(b"\0")
        if raw_name.startswith(b"/"):
            offset = strings + int(raw_name[1:])
            raw_name = image[offset:image.index(b"\0", offset)]
        size, offset = struct.unpack_from("<II", image, at + 16)
        sections[raw_name.decode()] = image[offset:offset + size]
        at += 40
    return machine, characteristics, magic, sections


def utf16(text):
    return text.encode("utf-16-le")


def release_zip_holds_a_working_plugin(build, folder):
    """The release zip holds the player's four files; its plug-in is a PE32
    i386 DLL without debug sections, with a version resource naming ZYN and
    the build's version, and a debug link to the symbols zip's file with that
    file's checksum; the notices name every linked component; and the plug-in
    from the zip loads and starts in the demo host."""
    with open(os.path.join(build, "CMakeCache.txt")) as cache:
        deps = re.search(r"^ZYN_DEPS_DIR:PATH=(.*)$", cache.read(), re.M).group(1)
    made = subprocess.run([RELEASE_ZIPS, build, deps, folder], capture_output=True, text=True)
    check(made.returncode == 0, f"release_zips.sh failed:\n{made.stdout}{made.stderr}")
    release, symbols = made.stdout.split()
    with open(os.path.join(build, "generated", "zyn_version.h")) as header:
        version = re.search(r'ZYN_VERSION_TEXT "(.*)"', header.read()).group(1)
    check(os.path.basename(release) == f"zyn-{version}-x86.zip" and
          os.path.basename(symbols) == f"zyn-{version}-x86-symbols.zip",
          f"zips named {release}, {symbols} for version {version}")

    with zipfile.ZipFile(release) as archive:
        check(set(archive.namelist()) == PLAYER_FILES, f"the zip holds {archive.namelist()}")
        archive.extractall(os.path.join(folder, "unpacked"))
    unpacked = os.path.join(folder, "unpacked")
    with open(os.path.join(unpacked, "zyn.x86.asi"), "rb") as dll:
        image = dll.read()
    machine, characteristics, magic, sections = pe_sections(image)
    check((machine, magic) == (0x14C, 0x10B) and characteristics & 0x2000,
          f"not a PE32 i386 DLL: machine {machine:#x}, magic {magic:#x}")
    debug = [name for name in sections if name.startswith(".debug")]
    check(not debug, f"debug sections left in the plug-in: {debug}")
    resource = sections.get(".rsrc", b"")
    for key, value in [("ProductName", "ZYN"), ("FileVersion", version),
                       ("ProductVersion", version)]:
        check(utf16(key) in resource and utf16(value) in resource,
              f"the version resource lacks {key} {value}")

    link = sections.get(".gnu_debuglink", b"")
    name = link[:link.index(b"\0")].decode()
    (crc,) = struct.unpack_from("<I", link, (len(name) + 4) // 4 * 4)
    with zipfile.ZipFile(symbols) as archive:
        check(archive.namelist() == [name],
              f"the symbols zip holds {archive.namelist()}, the debug link names {name}")
        debug_info = archive.read(name)
    check(zlib.crc32(debug_info) == crc, "the debug link's checksum is not the symbols'")

    with open(os.path.join(unpacked, "THIRD-PARTY-NOTICES.txt"), encoding="utf-8",
              errors="replace") as notices:
        text = notices.read()
    for component in LINKED_COMPONENTS:
        check(f"\n{component}" in text, f"the notices do not name {component}")
    for licence_mark in ["Permission is granted to anyone to use this software",  # zlib (SDL)
                         "FreeType Project LICENSE", "GCC RUNTIME LIBRARY EXCEPTION",
                         "GNU LESSER GENERAL PUBLIC LICENSE"]:
        check(licence_mark in text, f"the notices lack the text '{licence_mark}'")

    game = os.path.join(folder, "game")
    os.mkdir(game)
    run = run_host(build, game, "wait 1 frames\n", options=["--api", "none"],
                   plugin=os.path.join(unpacked, "zyn.x86.asi"))
    check(run.code == 0 and run.records("startup") == [["0x0"]] and
          ["[ INFO ] Game = 1"] in run.records("console"),
          "the released plug-in did not start in the host", run)


SCENARIOS = [release_zip_holds_a_working_plugin]

if __name__ == "__main__":
    sys.exit(run_scenarios(SCENARIOS))
