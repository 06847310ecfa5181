#!/usr/bin/env python3
"""Fills the bundle's SkyImages folder from the installed image data:
  SolarSystem/  surface maps "p<width>/<Body>.jpg" (the Earth's day map "p<width>/Earth.png" and
                "Earth-Surface.png", its night map "Earth-Night.jpg") and Index.txt listing them;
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
    maps.sort()
    for path, source in maps:
        convert(args, source, os.path.join(folder, path))
    with open(os.path.join(folder, "Index.txt"), "w", encoding="utf-8") as index:
        for path, _ in maps:
            index.write(path + "\n")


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
