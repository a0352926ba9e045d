#!/usr/bin/env python3
"""Lists every instruction of the code sections of PE images as GNU objdump
sees them, for the decoder's comparison test.

    objdump_listing.py OUTPUT IMAGE...

OUTPUT holds, per image, a line "image <path>" and then one line per
instruction: "<file offset, hex> <length> <objdump's text>".
"""
import os
import re
import subprocess
import sys

OBJDUMP = "i686-w64-mingw32-objdump"
SECTION = re.compile(r"^\s*\d+\s+(\S+)\s+([0-9a-f]+)\s+([0-9a-f]+)\s+[0-9a-f]+\s+([0-9a-f]+)")
INSN = re.compile(r"^\s*([0-9a-f]+):\t((?:[0-9a-f]{2} )+)\s*\t?(.*)$")


def code_sections(image):
    """(vma, size, file offset) of each section that holds code."""
    lines = subprocess.run([OBJDUMP, "-h", image], check=True, capture_output=True,
                           text=True).stdout.splitlines()
    sections = []
    for i, line in enumerate(lines):
        m = SECTION.match(line)
        if m and i + 1 < len(lines) and "CODE" in lines[i + 1]:
            sections.append((int(m.group(3), 16), int(m.group(2), 16), int(m.group(4), 16)))
    return sections


def main():
    output, images = sys.argv[1], sys.argv[2:]
    with open(output + ".tmp", "w") as out:
        for image in images:
            sections = code_sections(image)
            out.write(f"image {image}\n")
            listing = subprocess.run([OBJDUMP, "-d", "--insn-width=16", image], check=True,
                                     capture_output=True, text=True).stdout
            for line in listing.splitlines():
                m = INSN.match(line)
                if not m:
                    continue
                address = int(m.group(1), 16)
                length = len(m.group(2).split())
                text = " ".join(m.group(3).split())[:60] or "?"
                for vma, size, offset in sections:
                    if vma <= address < vma + size:
                        out.write(f"{address - vma + offset:x} {length} {text}\n")
                        break
    os.replace(output + ".tmp", output)


if __name__ == "__main__":
    main()
