"""Builds the bundle's ephemeris files from JPL's DE405 as Debian's casacore-data-jpl-de405 holds
it: the DE century files (via JPL's asc2eph of Debian's pluto-jpl-eph, from JPL's ASCII form) in
SkyData/JPLEph/ and the 20-year SPK files in SkyData/DE408/. Standard library only.

usage: make_ephemeris_data.py --data BUILD/SkyData --work BUILD/ephemeris-work [--asc2eph PATH]
"""
import argparse
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from casacore_de405 import CasacoreDE  # noqa: E402
import jpl_ascii  # noqa: E402
from spk_writer import Segment, write_spk  # noqa: E402

J2000 = 2451545.0
DAYS_PER_YEAR = 365.25
# Quantities of the DE records and the SPK bodies made of them.
MOON, SUN, EMB = 9, 10, 2


def year_to_jd(year):
    return J2000 + (year - 2000.0) * DAYS_PER_YEAR


def build_de_centuries(de, work, folder, asc2eph):
    os.makedirs(work, exist_ok=True)
    os.makedirs(folder, exist_ok=True)
    jpl_ascii.write_header(os.path.join(work, "header.405"), de, 405, de.start_jd, de.end_jd)
    # JPL's own division: one data file per 20 years, named by its first year; asc2eph picks
    # the files by those years.
    k = 0
    while k < de.record_count:
        year = int(2000.0 + (de.record(k)[0] - J2000) / DAYS_PER_YEAR + 0.5)
        year -= year % 20
        last = k
        while last < de.record_count and de.record(last)[0] < year_to_jd(year + 20):
            last += 1
        jpl_ascii.write_data(os.path.join(work, "ascp%04d.405" % year), de, k, last)
        k = last
    first = 1550 + 100 * int((2000.0 + (de.start_jd - J2000) / DAYS_PER_YEAR - 1550) // 100)
    for century in range(first, 2551, 100):
        lo, hi = max(year_to_jd(century), de.start_jd), min(year_to_jd(century + 100), de.end_jd)
        if lo >= hi:
            break
        # asc2eph finds its header and data files by the extension of its output's name.
        subprocess.run([asc2eph, "-d405", "-r%.1f,%.1f" % (lo, hi), "-ojpleph.405"], cwd=work, check=True,
                       stdout=subprocess.DEVNULL)
        os.replace(os.path.join(work, "jpleph.405"), os.path.join(folder, "DE440.%04d.eph" % century))


def chebyshev_records(de, quantity, first, last, scale=1.0, minus=None):
    """The subinterval records of one quantity over DE records first .. last - 1, as SPK
    records; minus (a quantity, a factor) is subtracted, for bodies relative to another."""
    p, n, s = de.pointers[quantity]
    records = []
    for k in range(first, last):
        r = de.record(k)
        length = (r[1] - r[0]) / s
        for j in range(s):
            base = p - 1 + 3 * n * j
            coefficients = [scale * c for c in r[base:base + 3 * n]]
            mid = (r[0] + (j + 0.5) * length - J2000) * 86400.0
            records.append((mid, length * 43200.0, coefficients))
    return records, (de.record(first)[0] - J2000) * 86400.0, de.span / s * 86400.0


def build_spk_files(de, folder):
    os.makedirs(folder, exist_ok=True)
    emrat = de.constants[de.constant_names.index("EMRAT")]
    year = 1900
    while year <= 2120:
        lo, hi = year_to_jd(year), year_to_jd(year + 20)
        if lo >= de.start_jd and hi <= de.end_jd:
            first = int((lo - de.start_jd) // de.span)
            last = min(de.record_count, int((hi - de.start_jd) // de.span) + 1)
            start = (de.record(first)[0] - J2000) * 86400.0
            end = (de.record(last - 1)[1] - J2000) * 86400.0
            segments = []
            for target, quantity, centre, scale in [
                (1, 0, 0, 1.0), (2, 1, 0, 1.0), (3, EMB, 0, 1.0), (4, 3, 0, 1.0), (5, 4, 0, 1.0),
                (6, 5, 0, 1.0), (7, 6, 0, 1.0), (8, 7, 0, 1.0), (9, 8, 0, 1.0), (10, SUN, 0, 1.0),
                # The Moon and the Earth about the Earth-Moon barycentre, from the geocentric Moon.
                (301, MOON, 3, emrat / (1.0 + emrat)), (399, MOON, 3, -1.0 / (1.0 + emrat))]:
                records, init, intlen = chebyshev_records(de, quantity, first, last, scale)
                segments.append(Segment(target, centre, start, end, init, intlen, records))
            write_spk(os.path.join(folder, "%04d.bsp" % year), segments)
        year += 20


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--data", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--asc2eph", default="/usr/lib/pluto/jpl-eph/asc2eph")
    parser.add_argument("--source", default=None, help="the casacore DE405 table folder")
    args = parser.parse_args()
    de = CasacoreDE(args.source) if args.source else CasacoreDE()
    build_de_centuries(de, args.work, os.path.join(args.data, "JPLEph"), args.asc2eph)
    # The ASCII form is only asc2eph's input.
    for name in os.listdir(args.work):
        if name.startswith("ascp"):
            os.remove(os.path.join(args.work, name))
    build_spk_files(de, os.path.join(args.data, "DE408"))


if __name__ == "__main__":
    main()
