#!/usr/bin/env python3
"""Writes MilkyWayOutline.cpp, the chart's outline of the Milky Way: 2742 entries of two 32-bit
integers. The build runs it into the build tree (nothing generated is kept in git); the output
depends on nothing but the inputs, so the same inputs give the same file.

Inputs (open data, see resources/DATA-SOURCES.md), from the npm package d3-celestial installed
by tools/skydata/install-npm:
  - data/milkyway.json: the Milky Way's isophotes as GeoJSON polygons in J2000 right ascension
    (longitude, -180..180 degrees) and declination; the faintest level ("ol1") gives the outline:
    its two largest rings are the band's two edges, and its ring around RA 192, Dec -63 the dark
    cloud between them in Crux;
  - data/lg.json: centre and size (arcminutes) of the Large and Small Magellanic Clouds, drawn
    as ellipses with their major axis north-south (the file has no position angle).

Usage: make_milkyway_outline.py path/to/d3-celestial/data path/to/MilkyWayOutline.cpp

Table form: a header entry (n, n + 1) starts each contour and is followed by its n points
(right ascension and declination in thousandths of a degree); the next header lies n + 1 entries
further on. Sixteen contours: the first edge in seven consecutive pieces, the second edge in six,
the Large Cloud, the Small Cloud, the Crux ring; then 15 empty headers (0, 1). Each edge starts
where it crosses right ascension 0 going east; consecutive pieces share their end points and the
last piece ends on the first point, so the edges close. The rings are resampled to points evenly
spaced along their length, every contour to its fixed point count.
"""

import json
import math
import os
import sys

# Points of the 16 contours: first edge, second edge, Large Cloud, Small Cloud, Crux ring.
FIRST_EDGE = [345, 116, 99, 89, 190, 341, 266]
SECOND_EDGE = [158, 110, 207, 100, 153, 91]
LARGE_CLOUD, SMALL_CLOUD, CRUX_RING = 165, 73, 208
EMPTY_HEADERS = 15
TABLE_SIZE = 2742
# An entry whose two values both lie within this bound is read as a header.
HEADER_BOUND = 400


def unit(ra, dec):
    a, d = math.radians(ra), math.radians(dec)
    return (math.cos(d) * math.cos(a), math.cos(d) * math.sin(a), math.sin(d))


def angles(v):
    x, y, z = v
    n = math.sqrt(x * x + y * y + z * z)
    return math.degrees(math.atan2(y, x)) % 360.0, math.degrees(math.asin(max(-1.0, min(1.0, z / n))))


def resample_closed(ring, count):
    """count points evenly spaced along a closed ring of unit vectors, from its first point."""
    pts = ring[:-1] if ring[0] == ring[-1] else ring[:]
    pts.append(pts[0])
    lengths = [0.0]
    for a, b in zip(pts, pts[1:]):
        lengths.append(lengths[-1] + math.dist(a, b))
    total = lengths[-1]
    out, j = [], 0
    for k in range(count):
        s = total * k / count
        while lengths[j + 1] < s:
            j += 1
        seg = lengths[j + 1] - lengths[j]
        t = (s - lengths[j]) / seg if seg > 0 else 0.0
        a, b = pts[j], pts[j + 1]
        out.append(tuple(a[i] + t * (b[i] - a[i]) for i in range(3)))
    return out


def edge_from_ra_zero(ring):
    """The ring started where it crosses right ascension 0, running east (reversed if need be)."""
    pts = ring[:-1] if ring[0] == ring[-1] else ring[:]
    for turn in (pts, pts[::-1]):
        for i in range(len(turn)):
            lon_a, lon_b = turn[i - 1][0], turn[i][0]
            if lon_a < 0 <= lon_b and abs(lon_a) < 90:
                return turn[i:] + turn[:i]
    raise SystemExit("make_milkyway_outline: an edge does not cross right ascension 0")


def split_edge(vectors, counts):
    """Consecutive pieces of the given point counts sharing their end points, closing the edge."""
    pieces, start = [], 0
    n = len(vectors)
    for c in counts:
        pieces.append([vectors[(start + k) % n] for k in range(c)])
        start += c - 1
    return pieces


def ellipse(ra, dec, major_arcmin, minor_arcmin, count):
    """A closed ellipse on the sky (major axis north-south), count points, last = first."""
    a = math.radians(major_arcmin / 60.0) / 2
    b = math.radians(minor_arcmin / 60.0) / 2
    centre = unit(ra, dec)
    east = (-math.sin(math.radians(ra)), math.cos(math.radians(ra)), 0.0)
    north = (-math.sin(math.radians(dec)) * math.cos(math.radians(ra)),
             -math.sin(math.radians(dec)) * math.sin(math.radians(ra)), math.cos(math.radians(dec)))
    out = []
    for k in range(count - 1):
        t = 2 * math.pi * k / (count - 1)
        xi, eta = b * math.sin(t), a * math.cos(t)  # gnomonic standard coordinates
        out.append(tuple(centre[i] + xi * east[i] + eta * north[i] for i in range(3)))
    out.append(out[0])
    return out


def closed(vectors, count):
    ring = resample_closed(vectors, count - 1)
    return ring + [ring[0]]


def entry(v):
    ra, dec = angles(v)
    x, y = round(ra * 1000) % 360000, round(dec * 1000)
    if abs(x) < HEADER_BOUND and abs(y) < HEADER_BOUND:
        raise SystemExit("make_milkyway_outline: a point would read as a header")
    return x, y


def main():
    if len(sys.argv) != 3:
        raise SystemExit(__doc__)
    data, output = sys.argv[1], sys.argv[2]
    with open(os.path.join(data, "milkyway.json"), encoding="utf-8") as f:
        levels = {feature["id"]: feature["geometry"] for feature in json.load(f)["features"]}
    rings = levels["ol1"]["coordinates"]
    rings = sorted(rings, key=len, reverse=True)
    # The band's two edges: the one crossing RA 0 farther north comes first.
    edges = [edge_from_ra_zero(r) for r in rings[:2]]
    edges.sort(key=lambda e: -e[0][1])

    def centroid(r):
        v = [sum(unit(*p)[i] for p in r) for i in range(3)]
        return angles(v)

    crux = min(rings[2:], key=lambda r: math.dist(unit(*centroid(r)), unit(192.0, -63.0)))
    with open(os.path.join(data, "lg.json"), encoding="utf-8") as f:
        galaxies = {g["id"]: g for g in json.load(f)["features"]}

    def cloud(name, count):
        g = galaxies[name]
        ra, dec = g["geometry"]["coordinates"]
        major, minor = (float(v) for v in g["properties"]["dim"].split("x"))
        return ellipse(ra % 360.0, dec, major, minor, count)

    contours = []
    first = [unit(*p) for p in edges[0]]
    contours += split_edge(resample_closed(first, sum(FIRST_EDGE) - len(FIRST_EDGE)), FIRST_EDGE)
    second = [unit(*p) for p in edges[1]]
    contours += split_edge(resample_closed(second, sum(SECOND_EDGE) - len(SECOND_EDGE)), SECOND_EDGE)
    contours.append(cloud("LMC", LARGE_CLOUD))
    contours.append(cloud("SMC", SMALL_CLOUD))
    contours.append(closed([unit(*p) for p in crux], CRUX_RING))

    table = []
    for c in contours:
        table.append((len(c), len(c) + 1))
        table += [entry(v) for v in c]
    table += [(0, 1)] * EMPTY_HEADERS
    if len(table) != TABLE_SIZE:
        raise SystemExit("make_milkyway_outline: %d entries instead of %d" % (len(table), TABLE_SIZE))

    lines = [
        "// Generated by tools/skydata/make_milkyway_outline.py from npm d3-celestial (milkyway.json,",
        "// lg.json); do not edit. Headers (n, n + 1) start each contour; points are right ascension",
        "// and declination in thousandths of a degree, J2000.",
        '#include "MilkyWayOutline.h"',
        "",
        "const int32_t kMilkyWayOutline[kMilkyWayOutlineEntries][2] = {",
    ]
    for i in range(0, len(table), 6):
        lines.append("    " + " ".join("{%d, %d}," % e for e in table[i:i + 6]))
    lines.append("};")
    os.makedirs(os.path.dirname(os.path.abspath(output)), exist_ok=True)
    with open(output, "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
