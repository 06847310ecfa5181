#!/usr/bin/env python3
"""Reads the comet and asteroid element tables (JPL small-body database exports) and writes one
tab-separated line per body for the solar-system catalogue builder:
  type number name designation T q e i w node M n H G diameter
(type 34 comet, 33 asteroid; T the Julian date of the elements, for a comet its perihelion time;
angles in radians of the J2000 ecliptic; n in radians per day; H and G magnitudes; km)."""
import argparse
import json
import math
import re

GAUSS_K = 0.01720209895


def mean_motion(q, e):
    if e < 1.0:
        return GAUSS_K / (q / (1.0 - e)) ** 1.5
    if e == 1.0:
        return 3.0 * GAUSS_K / math.sqrt(2.0 * q ** 3)
    return GAUSS_K / (q / (e - 1.0)) ** 1.5


def num(x):
    try:
        return float(x)
    except (TypeError, ValueError):
        return None


def fmt(x):
    return "" if x is None else (repr(x) if isinstance(x, float) else str(x))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--comets", required=True)
    parser.add_argument("--asteroids", required=True)
    parser.add_argument("--out", required=True)
    args = parser.parse_args()
    rows = []
    comets = json.load(open(args.comets, encoding="utf-8"))
    c = {name: i for i, name in enumerate(comets["fields"])}
    for r in comets["data"]:
        full = r[c["full_name"]].strip()
        q, e, tp = num(r[c["q"]]), num(r[c["e"]]), num(r[c["tp"]])
        if None in (q, e, tp, num(r[c["i"]]), num(r[c["w"]]), num(r[c["om"]])) or q <= 0:
            continue
        m = re.match(r"^(\d+)([PDCXI])/(.*)$", full)
        if m:  # periodic comets: 1P/Halley
            number, designation, name = int(m.group(1)), m.group(1) + m.group(2), m.group(3).strip()
        else:  # C/1995 O1 (Hale-Bopp)
            m = re.match(r"^(.*?)\s*\((.*)\)$", full)
            number, designation, name = 0, (m.group(1) if m else full), (m.group(2) if m else "")
        rows.append([34, number, name, designation, tp, q, e, math.radians(num(r[c["i"]])),
                     math.radians(num(r[c["w"]])), math.radians(num(r[c["om"]])), 0.0, mean_motion(q, e),
                     num(r[c["M1"]]), None, num(r[c["diameter"]])])
    asteroids = json.load(open(args.asteroids, encoding="utf-8"))
    a = {name: i for i, name in enumerate(asteroids["fields"])}
    for r in asteroids["data"]:
        full = r[a["full_name"]].strip()
        q, e, epoch = num(r[a["q"]]), num(r[a["e"]]), num(r[a["epoch_mjd"]])
        if None in (q, e, epoch, num(r[a["i"]]), num(r[a["w"]]), num(r[a["om"]]), num(r[a["ma"]])) or q <= 0:
            continue
        m = re.match(r"^(\d+)\s+(.*?)\s*(?:\((.*)\))?$", full)
        if m:  # numbered: "1 Ceres (A801 AA)"
            number, name, designation = int(m.group(1)), m.group(2), m.group(3) or ""
        else:  # "(2004 MN4)"
            number, name, designation = 0, "", full.strip("() ")
        rows.append([33, number, name, designation, epoch + 2400000.5, q, e, math.radians(num(r[a["i"]])),
                     math.radians(num(r[a["w"]])), math.radians(num(r[a["om"]])), math.radians(num(r[a["ma"]])),
                     mean_motion(q, e), num(r[a["H"]]), num(r[a["G"]]), num(r[a["diameter"]])])
    with open(args.out, "w", encoding="utf-8") as out:
        for row in rows:
            out.write("\t".join(fmt(x) for x in row) + "\n")


if __name__ == "__main__":
    main()
