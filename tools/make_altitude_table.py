#!/usr/bin/python3
"""Writes the altitudes the altitude graph's tests compare its curves with.

For one site and one day of 2022 (inside the Earth orientation table that astropy ships, so that
no download is needed), the topocentric altitudes of Jupiter, the Moon and the Sun at every whole
hour of Universal Time, from astropy's built-in ephemerides and its AltAz frame without
refraction (the graph draws geometric altitudes). Nothing is fetched from the network.

Usage: make_altitude_table.py OUTPUT.h
"""
import sys
import warnings

warnings.filterwarnings("ignore")

from astropy.utils import data, iers  # noqa: E402

iers.conf.auto_download = False
data.conf.allow_internet = False

import astropy.units as u  # noqa: E402
import numpy as np  # noqa: E402
from astropy.coordinates import AltAz, EarthLocation, get_body, solar_system_ephemeris  # noqa: E402
from astropy.time import Time  # noqa: E402

LONGITUDE = -75.0  # degrees east
LATITUDE = 40.0
# 2022 October 15, 04:00 UT: Jupiter, three weeks after opposition, culminates near then.
CENTRE_JD = 2459867.5 + 4.0 / 24.0
BODIES = ("jupiter", "moon", "sun")


def main():
    # Every whole hour strictly inside the day centred on CENTRE_JD.
    first = np.floor((CENTRE_JD - 0.5) * 24.0 + 1e-9) + 1
    hours = np.arange(first, first + 23) / 24.0
    times = Time(hours, format="jd", scale="utc")
    site = EarthLocation(lon=LONGITUDE * u.deg, lat=LATITUDE * u.deg, height=0 * u.m)
    frame = AltAz(obstime=times, location=site, pressure=0 * u.hPa)
    rows = []
    with solar_system_ephemeris.set("builtin"):
        altitudes = {b: get_body(b, times, site).transform_to(frame).alt.to_value(u.deg) for b in BODIES}
    for i, jd in enumerate(hours):
        rows.append("    {%.8f, %.4f, %.4f, %.4f}," % (jd, altitudes["jupiter"][i], altitudes["moon"][i],
                                                       altitudes["sun"][i]))
    with open(sys.argv[1], "w") as out:
        out.write("// Written by tools/make_altitude_table.py from astropy's ephemerides; do not edit.\n")
        out.write("#pragma once\n\nnamespace altitudetable {\n\n")
        out.write("constexpr double kLongitudeDegrees = %.4f;\n" % LONGITUDE)
        out.write("constexpr double kLatitudeDegrees = %.4f;\n" % LATITUDE)
        out.write("constexpr double kCentreJD = %.8f;\n\n" % CENTRE_JD)
        out.write("struct Row {\n    double jd;  // UT\n    double jupiter, moon, sun;  // degrees\n};\n\n")
        out.write("constexpr Row kRows[] = {\n" + "\n".join(rows) + "\n};\n\n}  // namespace altitudetable\n")


if __name__ == "__main__":
    main()
