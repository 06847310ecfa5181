#!/usr/bin/env python3
"""Checks a chart frame written by the installed program: a PNG of the asked size whose sky holds
stars, that is many small spots far brighter than the background around them.

usage: check_png.py FILE WIDTH HEIGHT MIN_STARS
"""
import os
import struct
import sys
import zlib

# The sky-data tool's PNG reading (chunks, scanline filters).
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "skydata"))
from make_images import png_chunks, unfilter  # noqa: E402


def read_png(path):
    """(width, height, channels, rows of bytes) of an 8-bit RGB or RGBA PNG."""
    data = open(path, "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        sys.exit(f"{path}: not a PNG file")
    header, idat = None, b""
    for kind, body in png_chunks(data):
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
    width, height, depth, colour, _, _, interlace = header
    if depth != 8 or colour not in (2, 6) or interlace:
        sys.exit(f"{path}: depth {depth}, colour type {colour}, interlace {interlace} not read here")
    channels = 3 if colour == 2 else 4
    return width, height, channels, unfilter(zlib.decompress(idat), width, height, channels)


def main():
    path, width, height, min_stars = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
    w, h, channels, rows = read_png(path)
    if (w, h) != (width, height):
        sys.exit(f"{path}: {w}x{h}, not {width}x{height}")
    luma = [[sum(row[x * channels:x * channels + 3]) // 3 for x in range(w)] for row in rows]
    # A star: a pixel brighter than every neighbour within 3 pixels and at least 60 levels above
    # the darkest of them.
    stars = 0
    for y in range(3, h - 3):
        line = luma[y]
        for x in range(3, w - 3):
            v = line[x]
            if v < 90:
                continue
            around = [luma[y + dy][x + dx] for dy in range(-3, 4) for dx in range(-3, 4) if dx or dy]
            if v > max(around) and v - min(around) >= 60:
                stars += 1
    if stars < min_stars:
        sys.exit(f"{path}: {stars} stars, fewer than {min_stars}")
    print(f"{path}: {w}x{h}, {stars} stars")


if __name__ == "__main__":
    main()
