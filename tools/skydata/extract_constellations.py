#!/usr/bin/env python3
"""Writes the table of the constellation catalogue: the 89 rows of the engine's constellation
table (the 88 constellations and the tail of Serpens) with their label places and boundaries from
the star-map package, then the 24 asterisms with their centres and sizes taken from their stars.
  kind number name abbreviation genitive extra ra dec diameter points
(kind 40 or 41; angles in radians; points 'x,y,z;x,y,z;...' unit vectors of the boundary)."""
import argparse
import json
import math
import re

# The asterisms the chart draws: name and the HR numbers of their figure (lines split by ';').
ASTERISMS = [
    ("Big Dipper", "5191 5054 4905 4660 4554 4295 4301 4660"),
    ("Butterfly", "6212 6324 6418 6220 6212 6148 6410 6324"),
    ("Cassiopeia's Chair", "542 403 264 168 21 130 264"),
    ("Circlet", "8916 8969 9004 8984 8911 8852 8878 8916"),
    ("Great Diamond", "5056 5340 4914 4534 5056"),
    ("False Cross", "3734 3307 ; 3699 3485"),
    ("Fishhook", "6241 6247 6271 6380 6553 6615 6580 6527 6508"),
    ("Great Square", "15 8775 8781 39 15"),
    ("Guardians of the Pole", "5735 5563"),
    ("Job's Coffin", "7947 7906 7882 7928 7947"),
    ("Keystone", "6418 6324 6212 6220 6418"),
    ("Kids", "1605 1641 1612 1605"),
    ("Kite", "5340 5505 5681 5602 5435 5429 5340"),
    ("Little Dipper", "424 6789 6322 5903 6116 5735 5563 5903"),
    ("Milk Dipper", "6913 7039 7194 7234 7121 7039"),
    ("Northern Cross", "7924 7796 7417 ; 7949 7796 7528"),
    ("Orion's Belt", "1948 1903 1852"),
    ("Orion's Shield", "1580 1569 1570 1544 1543 1552 1567"),
    ("Orion's Sword", "1901 1892 1895 1897 1899 1887"),
    ("Sickle", "3982 3975 4057 4031 3905 3873"),
    ("Summer Triangle", "7924 7001 7557 7924"),
    ("Teapot", "7194 7039 7121 7234 7194 6879 6746 6859 6879 ; 6913 7039 6859 6913"),
    ("Water Jar", "8597 8558 8518 ; 8558 8539"),
    ("Winter Circle", "1708 2088 2891 2990 2943 2491 1713 1457 1708"),
]


def vector(ra, dec):
    return (math.cos(dec) * math.cos(ra), math.cos(dec) * math.sin(ra), math.sin(dec))


def separation(u, v):
    chord = math.sqrt(sum((a - b) ** 2 for a, b in zip(u, v)))
    return 2 * math.asin(min(1.0, chord / 2))


def radec(u):
    ra = math.atan2(u[1], u[0]) % (2 * math.pi)
    return ra, math.asin(max(-1.0, min(1.0, u[2])))


def lonlat(point):
    return math.radians(point[0] % 360.0), math.radians(point[1])


def row_text(kind, number, name, abbreviation, genitive, centre, diameter, points):
    ra, dec = radec(centre)
    pts = ";".join("%r,%r,%r" % p for p in points)
    return "\t".join([str(kind), str(number), name, abbreviation, genitive, "", repr(ra), repr(dec), repr(diameter),
                      pts]) + "\n"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--starmap", required=True)
    parser.add_argument("--table-source", required=True, help="the engine's constellation table source")
    parser.add_argument("--stars", required=True, help="the star table (for the asterisms' stars)")
    parser.add_argument("--out", required=True)
    args = parser.parse_args()
    table = re.findall(r'^\s*\{"(\w+)", "([^"]+)", "([^"]+)"\},\s*// (\d+)$',
                       open(args.table_source, encoding="utf-8").read(), re.M)
    if len(table) != 89:
        raise SystemExit("%s: expected 89 constellation rows, found %d" % (args.table_source, len(table)))
    labels, bounds = {}, {}
    for f in json.load(open(args.starmap + "/constellations.json", encoding="utf-8"))["features"]:
        labels.setdefault(f["id"], []).append(f["geometry"]["coordinates"])
    for f in json.load(open(args.starmap + "/constellations.bounds.json", encoding="utf-8"))["features"]:
        rings = f["geometry"]["coordinates"]
        bounds.setdefault(f["id"], []).append(rings[0])
    hr_place = {}
    for line in open(args.stars, encoding="utf-8"):
        cols = line.rstrip("\n").split("\t")
        for d in cols[11].split("|"):
            if d.startswith("HR ") and d[3:].isdigit():
                hr_place[int(d[3:])] = vector(float(cols[2]), float(cols[3]))
    with open(args.out, "w", encoding="utf-8") as out:
        for abbreviation, name, genitive, number in table:
            # Serpens: the first entries of the package are the head, the second the tail.
            part = 1 if name == "Serpens Cauda" else 0
            centre = vector(*lonlat(labels[abbreviation][part]))
            ring = bounds[abbreviation][part]
            if ring[0] == ring[-1]:
                ring = ring[:-1]
            points = [vector(*lonlat(p)) for p in ring]
            diameter = 2 * max(separation(centre, p) for p in points)
            out.write(row_text(40, int(number), name, abbreviation, genitive, centre, diameter, points))
        for name, figure in ASTERISMS:
            stars = [hr_place[int(n)] for n in figure.replace(";", " ").split()]
            total = [sum(s[k] for s in stars) for k in range(3)]
            length = math.sqrt(sum(c * c for c in total))
            centre = tuple(c / length for c in total)
            diameter = 2 * max(separation(centre, s) for s in stars)
            out.write(row_text(41, 0, name, "", "", centre, diameter, []))


if __name__ == "__main__":
    main()
