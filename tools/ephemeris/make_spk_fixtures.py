"""Writes the SPK test fixtures with this project's SPK writer, and the positions and velocities
that an independent reader (Debian's python3-jplephem) finds in them.

usage: make_spk_fixtures.py OUTDIR

OUTDIR/spk-little.bsp and spk-big.bsp hold the same segments in the two byte orders;
spk-too-many.bsp has 16 segments in its one summary record; spk-expected.txt has one line per
query: target centre seconds x y z vx vy vz (km, km per day) as jplephem computes them.
"""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from spk_writer import Segment, write_spk  # noqa: E402

DAY = 86400.0


def segment(target, centre, start_day, days, records, degree, seed):
    """A segment of smooth made-up motion: records of equal length from start_day."""
    length = days / records * DAY
    init = start_day * DAY
    recs = []
    for k in range(records):
        coefficients = []
        for axis in range(3):
            coefficients += [1e7 * math.sin(seed + 1.7 * axis + 0.3 * k + 0.9 * j) / (1 + j) ** 2
                             for j in range(degree + 1)]
        recs.append((init + (k + 0.5) * length, length / 2, coefficients))
    return Segment(target, centre, init, init + records * length, init, length, recs)


def fixture_segments():
    return [
        # Records of different half-lengths: 4, 8, 16 and 2 days; 14 coefficients per component.
        segment(301, 3, -40.0, 64.0, 8, 13, 0.1),
        segment(1, 0, -40.0, 64.0, 4, 13, 0.2),
        segment(3, 0, -40.0, 64.0, 2, 12, 0.3),
        segment(1000, 10, -40.0, 64.0, 16, 9, 0.4),
        # One coefficient per component: a body at rest.
        segment(7, 0, -40.0, 64.0, 1, 0, 0.5),
        # A second segment of a pair already present, later in time: never consulted.
        segment(301, 3, 24.0, 64.0, 8, 13, 0.6),
        # 20 coefficients per component: more than the velocity sums take.
        segment(8, 0, -40.0, 64.0, 2, 19, 0.7),
    ]


def query_times():
    # Inside records, on record boundaries and at the segment's ends.
    return [t * DAY for t in (-40.0, -31.5, -24.0, -8.0, 0.0, 3.25, 10.0, 23.9)]


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    segments = fixture_segments()
    little = os.path.join(out, "spk-little.bsp")
    write_spk(little, segments)
    write_spk(os.path.join(out, "spk-big.bsp"), segments, big_endian=True)
    many = [segment(100 + k, 0, 0.0, 8.0, 1, 2, k) for k in range(16)]
    write_spk(os.path.join(out, "spk-too-many.bsp"), many)

    from jplephem.spk import SPK
    kernel = SPK.open(little)
    with open(os.path.join(out, "spk-expected.txt"), "w") as f:
        # The segments in file order (the reader takes the first of a target and centre); jplephem
        # cannot differentiate the one-coefficient segment, which the tests check by itself.
        for s, pair in zip(segments[:4], kernel.segments[:4]):
            for t in query_times():
                # A two-part date keeps the seconds exact.
                p, v = pair.compute_and_differentiate(2451545.0, t / DAY)
                f.write("%d %d %.17g %s %s\n" % (s.target, s.centre, t, " ".join("%.17g" % x for x in p),
                                                 " ".join("%.17g" % x for x in v)))
    kernel.close()


if __name__ == "__main__":
    main()
