#!/usr/bin/env python3
"""Reads the IAU/USGS gazetteer of planetary nomenclature (a gzip-compressed text table) and
writes one tab-separated line per named surface feature for the solar-system catalogue builder:
  body term name origin latitude longitude diameter
(body: the English name of the body; term: the IAU descriptor term, e.g. "crater"; origin: the
explanation of the name; latitude and planetocentric east longitude in degrees; diameter in km)."""
import argparse
import gzip
import re

ENTRY = re.compile(r'^(\S+)\t(\d+)\t_\("(.*)","(.*)"\)\t(\S+)\t(\S+)\t(\S+)\t(\S+)\s*$')


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--gazetteer", required=True)
    parser.add_argument("--out", required=True)
    args = parser.parse_args()
    origin = ""
    with gzip.open(args.gazetteer, "rt", encoding="utf-8") as source, open(args.out, "w", encoding="utf-8") as out:
        for line in source:
            if line.startswith("# TRANSLATORS:"):
                # "(Body); language; meaning" -> "language; meaning"
                origin = re.sub(r"^\([^)]*\);\s*", "", line[len("# TRANSLATORS:"):].strip())
                continue
            m = ENTRY.match(line)
            if not m:
                continue
            body, _id, name, term, _code, lat, lon, size = m.groups()
            out.write("\t".join([body, term, name.replace("\t", " "), origin.replace("\t", " "), lat, lon, size]) + "\n")
            origin = ""


if __name__ == "__main__":
    main()
