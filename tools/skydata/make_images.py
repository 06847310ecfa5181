#!/usr/bin/env python3
"""Fills the bundle's SkyImages folder from the installed image data:
  SolarSystem/  surface maps "p<width>/<Body>.jpg" (the Earth's day map "p<width>/Earth.png" and
                "Earth-Surface.png", its night map "Earth-Night.jpg") in every width from 64 up to
                the source's, Index.txt listing them (the Earth's day maps under ".jpg" names, as
                the chart looks every map up), and Saturn's ring image "p1024/Saturn-Rings.png";
  MilkyWay/     the visible-light all-sky map turned into galactic coordinates;
  Constellations/  the constellation artwork and Index.txt with the HR numbers and pixel places
                of three anchor stars per image, one line per constellation in table order;
  DeepSky/      Index.txt (no photographs are shipped yet, so it lists none).
  make_images.py --converter <skyimage_convert> --stellarium <share folder> --xplanet <images folder>
                 --body-table <body table source> --constellation-table <table source>
                 --cross-id <cross-id table> --out <SkyImages folder>"""
import argparse
import os
import re
import shutil
import struct
import subprocess
import zlib

# Surface maps that are not the plain map of the body their file is named after.
SKIP = {"earth-clouds", "earth_cmap", "earthmap", "zodiacallight_2004", "moon_normals", "milkyway", "lune", "nomap",
        "moon", "sun"}


def image_size(path):
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] == b"\x89PNG\r\n\x1a\n":
        return struct.unpack(">II", data[16:24])
    i = 2
    while i + 9 < len(data):  # JPEG: the first start-of-frame segment
        marker, length = data[i + 1], struct.unpack(">H", data[i + 2:i + 4])[0]
        if marker in (0xC0, 0xC1, 0xC2):
            h, w = struct.unpack(">HH", data[i + 5:i + 9])
            return w, h
        i += 2 + length
    raise SystemExit("%s: size not found" % path)


def convert(args, source, destination, *extra):
    os.makedirs(os.path.dirname(destination), exist_ok=True)
    subprocess.run([args.converter, *extra, source, destination], check=True)


def solar_system(args):
    folder = os.path.join(args.out, "SolarSystem")
    names = re.findall(r'^\s*\{\{"([^"]+)",', open(args.body_table, encoding="utf-8").read(), re.M)
    by_lower = {n.lower(): n for n in names}
    textures = os.path.join(args.stellarium, "textures")
    maps = []  # (index path, source)
    for file in sorted(os.listdir(textures)):
        base, ext = os.path.splitext(file)
        if ext != ".png" or base in SKIP or base.lower() not in by_lower and base != "hyperion":
            continue
        w, h = image_size(os.path.join(textures, file))
        if w == 2 * h:
            maps.append(("p%d/%s.jpg" % (w, by_lower.get(base.lower(), "Hyperion")), os.path.join(textures, file)))
    maps.append(("p512/Default.jpg", os.path.join(textures, "nomap.png")))
    maps.append(("p512/Sun.jpg", os.path.join(textures, "sun.png")))
    maps.append(("p1024/Moon.jpg", os.path.join(textures, "moon.png")))
    maps.append(("p4096/Moon.jpg", os.path.join(textures, "moon_4k.jpg")))
    day, night = os.path.join(args.xplanet, "earth.jpg"), os.path.join(args.xplanet, "night.jpg")
    w, _ = image_size(day)
    maps += [("p%d/Earth.png" % w, day), ("p%d/Earth-Surface.png" % w, day),
             ("p%d/Earth-Night.jpg" % image_size(night)[0], night)]
    # The chart asks for the smallest map that fills a disc, down to 64 pixels wide: every smaller
    # width is made from the nearest larger source of the same name.
    widths = {}
    for path, source in maps:
        width, name = path.split("/", 1)
        widths.setdefault(name, {})[int(width[1:])] = source
    smaller = []
    for name, sources in widths.items():
        for width in (64, 128, 256, 512, 1024, 2048):
            larger = [w for w in sources if w > width]
            if width not in sources and larger:
                smaller.append(("p%d/%s" % (width, name), sources[min(larger)], width))
    for path, source in maps:
        convert(args, source, os.path.join(folder, path))
    for path, source, width in smaller:
        convert(args, source, os.path.join(folder, path), "--width", str(width))
    rings(os.path.join(args.stellarium, "textures", "saturn_rings_radial.png"),
          os.path.join(folder, "p1024", "Saturn-Rings.png"))
    # The index names every map ".jpg"; the chart reads the Earth's day maps from their PNG files.
    paths = sorted(re.sub(r"\.png$", ".jpg", p) for p in [p for p, _ in maps] + [p for p, _, _ in smaller])
    with open(os.path.join(folder, "Index.txt"), "w", encoding="utf-8") as index:
        for path in paths:
            index.write(path + "\n")


def png_chunks(data):
    i = 8
    while i + 8 <= len(data):
        length, kind = struct.unpack(">I4s", data[i:i + 8])
        yield kind, data[i + 8:i + 8 + length]
        i += 12 + length


def unfilter(raw, width, height, bpp):
    """The scanlines of a decompressed 8-bit PNG image with their filters undone."""
    stride, rows, previous, i = width * bpp, [], bytearray(width * bpp), 0
    for _ in range(height):
        kind, line = raw[i], bytearray(raw[i + 1:i + 1 + stride])
        i += 1 + stride
        for x in range(stride):
            a = line[x - bpp] if x >= bpp else 0
            b, c = previous[x], previous[x - bpp] if x >= bpp else 0
            if kind == 1:
                line[x] = (line[x] + a) & 255
            elif kind == 2:
                line[x] = (line[x] + b) & 255
            elif kind == 3:
                line[x] = (line[x] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[x] = (line[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(line)
        previous = line
    return rows


def rings(source, destination):
    """Saturn's ring image: the radial profile of the source (colour and opacity from the inner edge
    of the C ring at 1.24 Saturn radii to the F ring at 2.33, the radii the ring mesh spans),
    written as an 8-bit RGBA PNG whose gaps are transparent."""
    data = open(source, "rb").read()
    chunks = {}
    idat = b""
    for kind, body in png_chunks(data):
        if kind == b"IDAT":
            idat += body
        else:
            chunks.setdefault(kind, body)
    width, height, depth, colour = struct.unpack(">IIBB", chunks[b"IHDR"][:10])
    if depth != 8 or colour not in (2, 3, 6):
        raise SystemExit("%s: unexpected PNG layout" % source)
    bpp = {2: 3, 3: 1, 6: 4}[colour]
    rows = unfilter(zlib.decompress(idat), width, height, bpp)
    palette, alpha = chunks.get(b"PLTE", b""), chunks.get(b"tRNS", b"")
    out = b""
    for line in rows:
        out += b"\0"
        for x in range(width):
            if colour == 3:
                k = line[x]
                out += bytes(palette[3 * k:3 * k + 3]) + bytes([alpha[k] if k < len(alpha) else 255])
            elif colour == 2:
                out += bytes(line[3 * x:3 * x + 3]) + b"\xff"
            else:
                out += bytes(line[4 * x:4 * x + 4])

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)

    os.makedirs(os.path.dirname(destination), exist_ok=True)
    with open(destination, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)) +
                chunk(b"IDAT", zlib.compress(out, 9)) + chunk(b"IEND", b""))


def milky_way(args):
    # The visible-light map is drawn with its texture shifted by a sixth of its width: its left
    # edge stands at galactic longitude 120 degrees.
    convert(args, os.path.join(args.stellarium, "textures", "milkyway.png"),
            os.path.join(args.out, "MilkyWay", "Visible-Sandivor.jpg"), "--galactic", "120")


def constellations(args):
    folder = os.path.join(args.out, "Constellations")
    os.makedirs(folder, exist_ok=True)
    table = re.findall(r'^\s*\{"(\w+)", "[^"]+", "[^"]+"\},\s*// (\d+)$',
                       open(args.constellation_table, encoding="utf-8").read(), re.M)
    order = [a for a, n in table if int(n) <= 88]
    hr_of_hip = {}
    for line in open(args.cross_id, encoding="utf-8"):
        cols = line.rstrip("\n").split("\t")
        if not line.startswith("#") and len(cols) >= 5 and cols[4].strip():
            hr_of_hip.setdefault(int(cols[0]), int(cols[4]))
    culture = os.path.join(args.stellarium, "skycultures", "western")
    art = {}
    for line in open(os.path.join(culture, "constellationsart.fab"), encoding="utf-8"):
        f = line.split()
        if len(f) == 11 and not line.startswith("#"):
            art[f[0]] = f[1:]
    lines = []
    for abbreviation in order:
        entry = art.get(abbreviation)
        if not entry:
            # No artwork: a line without anchors keeps the order and never gets a mesh.
            lines.append("%s-none.png 0 0 0 0 0 0 0 0 0 0 0" % abbreviation)
            continue
        image = entry[0]
        name = "%s-%s" % (abbreviation, image)
        shutil.copyfile(os.path.join(culture, image), os.path.join(folder, name))
        w, h = image_size(os.path.join(culture, image))
        anchors = []
        for k in range(3):
            x, y, hip = entry[1 + 3 * k:4 + 3 * k]
            anchors.append("%d %s %s" % (hr_of_hip.get(int(hip), 0), x, y))
        lines.append("%s %d %d %s" % (name, w, h, " ".join(anchors)))
    with open(os.path.join(folder, "Index.txt"), "w", encoding="utf-8") as index:
        index.write("\n".join(lines) + "\n")


def deep_sky(args):
    folder = os.path.join(args.out, "DeepSky")
    os.makedirs(folder, exist_ok=True)
    open(os.path.join(folder, "Index.txt"), "w").close()


def main():
    parser = argparse.ArgumentParser()
    for option in ("converter", "stellarium", "xplanet", "body-table", "constellation-table", "cross-id", "out"):
        parser.add_argument("--" + option, required=True)
    args = parser.parse_args()
    solar_system(args)
    milky_way(args)
    constellations(args)
    deep_sky(args)


if __name__ == "__main__":
    main()
