#!/usr/bin/env python3
"""Turns a Natural Earth TopoJSON of npm world-atlas (countries-*.json: objects "land" and
"countries") into the map view's base map file: the land's rings and the borders between
countries (the arcs two countries share), as int32 longitude and latitude in 1e-5 degrees.

File layout (little-endian): b"ZNMAP01\\n", then land rings and border lines, each a uint32
count of lines followed by, per line, a uint32 point count and the points.

Usage: make_base_map.py countries-50m.json OUTPUT"""

import json
import os
import struct
import sys


def decode_arcs(topology):
    scale = topology["transform"]["scale"]
    translate = topology["transform"]["translate"]
    arcs = []
    for arc in topology["arcs"]:
        x = y = 0
        points = []
        for dx, dy in arc:
            x += dx
            y += dy
            points.append((x * scale[0] + translate[0], y * scale[1] + translate[1]))
        arcs.append(points)
    return arcs


def arc_points(arcs, index):
    return arcs[index] if index >= 0 else list(reversed(arcs[~index]))


def ring(arcs, indexes):
    points = []
    for index in indexes:
        part = arc_points(arcs, index)
        points.extend(part if not points else part[1:])
    return points


def polygons(geometry):
    if geometry["type"] == "Polygon":
        yield geometry["arcs"]
    elif geometry["type"] == "MultiPolygon":
        yield from geometry["arcs"]
    elif geometry["type"] == "GeometryCollection":
        for child in geometry["geometries"]:
            yield from polygons(child)


def arc_indexes(geometry):
    for polygon in polygons(geometry):
        for rings in polygon:
            for index in rings:
                yield index if index >= 0 else ~index


def pack(lines):
    out = [struct.pack("<I", len(lines))]
    for line in lines:
        out.append(struct.pack("<I", len(line)))
        out.append(b"".join(struct.pack("<ii", round(lon * 1e5), round(max(-90, min(90, lat)) * 1e5)) for lon, lat in line))
    return b"".join(out)


def main():
    source, target = sys.argv[1], sys.argv[2]
    with open(source) as f:
        topology = json.load(f)
    arcs = decode_arcs(topology)
    land = [ring(arcs, r) for polygon in polygons(topology["objects"]["land"]) for r in polygon]
    users = {}
    for number, country in enumerate(topology["objects"]["countries"]["geometries"]):
        for index in set(arc_indexes(country)):
            users.setdefault(index, set()).add(number)
    borders = [arcs[index] for index, owners in sorted(users.items()) if len(owners) > 1]
    os.makedirs(os.path.dirname(target) or ".", exist_ok=True)
    with open(target + ".part", "wb") as f:
        f.write(b"ZNMAP01\n" + pack(land) + pack(borders))
    os.replace(target + ".part", target)


if __name__ == "__main__":
    main()
