#!/usr/bin/env python3
"""Reads the NGC/IC deep-sky table (an SQLite catalogue file) and writes one tab-separated line per
object for the catalogue builder:
  type ra dec magnitude majorArcsec minorArcsec angleDeg names designations morphology
(type: the engine's deep-sky type code; angles in radians unless named; lists joined by '|').
Objects that are single stars or of unknown kind in the table are left out. A galaxy's morphological
type ("SA(s)b") comes from the star map's deep-sky list (dsos.20.json), matched by its NGC or IC
number; it is empty where that list gives none."""
import argparse
import json
import math
import os
import re
import sqlite3

# Object kinds of the table -> deep-sky type codes of the engine.
TYPES = {3: 11, 4: 12, 5: 13, 6: 15, 7: 13, 8: 16, 13: 10, 14: 25, 17: 10}
DESIGNATION = re.compile(r"^(M|NGC|IC|PGC|UGC|UGCA|MCG|ESO|Mel|Cr|C|Barnard|B|LBN|LDN|Sh2-|Abell|Arp|Hickson)\s*\d")


def identifier_text(identifier):
    """'NGC0224' -> 'NGC 224', 'IC2991' -> 'IC 2991', 'NGC7232B' -> 'NGC 7232B'."""
    m = re.match(r"^(NGC|IC)0*(\d+)(.*)$", identifier or "")
    return "%s %s%s" % (m.group(1), m.group(2), m.group(3).strip()) if m else ""


# The engine's galaxy type codes, and the star map's galaxy kinds.
GALAXY_TYPES = range(16, 20)
STARMAP_GALAXY_KINDS = {"g", "gg", "s", "s0", "sd", "e", "i"}


def galaxy_morphologies(starmap):
    """'NGC 224' -> 'SA(s)b': the morphological types of the star map's galaxies by designation."""
    with open(os.path.join(starmap, "dsos.20.json"), encoding="utf-8") as f:
        features = json.load(f)["features"]
    types = {}
    for feature in features:
        properties = feature.get("properties", {})
        # The type alone: a nucleus's activity class after a comma ("SA(s)ab, LINER") is left off.
        morphology = (properties.get("morph") or "").split(",")[0].strip()
        if properties.get("type") in STARMAP_GALAXY_KINDS and morphology and "\t" not in morphology:
            types.setdefault(feature.get("id", ""), morphology)
    return types


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--catalogue", required=True)
    parser.add_argument("--starmap", required=True)
    parser.add_argument("--out", required=True)
    args = parser.parse_args()
    morphologies = galaxy_morphologies(args.starmap)
    db = sqlite3.connect("file:%s?mode=ro" % args.catalogue, uri=True)
    rows = db.execute("SELECT type, ra, dec, magnitude, name, long_name, catalog_identifier, major_axis, minor_axis,"
                      " position_angle FROM cat ORDER BY catalog_identifier, name")
    with open(args.out, "w", encoding="utf-8") as out:
        for kind, ra, dec, mag, name, long_name, identifier, major, minor, angle in rows:
            if kind not in TYPES or ra is None or dec is None:
                continue
            designations, names = [], []
            for part in [name or ""] + [identifier_text(identifier)] + (long_name or "").split(","):
                part = part.strip()
                if not part:
                    continue
                target = designations if DESIGNATION.match(part) else names
                if part not in target:
                    target.append(part)

            def num(x, scale=1.0):
                return repr(float(x) * scale) if x is not None else ""

            morphology = morphologies.get(identifier_text(identifier), "") if TYPES[kind] in GALAXY_TYPES else ""
            out.write("\t".join([str(TYPES[kind]), repr(math.radians(ra)), repr(math.radians(dec)), num(mag),
                                 num(major, 60.0), num(minor, 60.0), num(angle), "|".join(names),
                                 "|".join(designations), morphology]) + "\n")


if __name__ == "__main__":
    main()
