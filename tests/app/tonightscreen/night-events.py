#!/usr/bin/python3
# The events of the night that begins on a date at local noon, from PyEphem (python3-ephem), as
# the rows of the table of TonightRowsTest.cpp: run /usr/bin/python3 night-events.py and paste.
# The night is sought from the day's sunrise (from local noon where the Sun does not rise) for one
# day: sunset, dusk, moonrise, moonset and Saturn's setting the first after that start, dawn and
# sunrise the first after half a day from it. Rise and set with refraction at 1010 hPa and 10 °C
# and the upper limb; dusk and dawn for the Sun's centre at -18° without refraction. Julian dates (UT).
import ephem

CASES = [
    ("Denver", 39.7392, -104.9903, -7, "2026/12/17"),
    ("Denver", 39.7392, -104.9903, -6, "2026/6/21"),
    ("Paris", 48.8566, 2.3522, 1, "2026/12/17"),
    ("Paris", 48.8566, 2.3522, 2, "2026/6/21"),
    ("Sydney", -33.8688, 151.2093, 11, "2026/12/17"),
    ("Sydney", -33.8688, 151.2093, 10, "2026/6/21"),
]
JD_OF_DUBLIN = 2415020.0  # ephem counts days from 1899 December 31, 12h UT


def jd(date):
    return None if date is None else float(date) + JD_OF_DUBLIN


for name, lat, lon, zone, day in CASES:
    site = ephem.Observer()
    site.lat, site.lon, site.elevation = str(lat), str(lon), 0
    site.pressure, site.temp = 1010, 10
    noon = ephem.Date(ephem.Date(day) + (12 - zone) * ephem.hour)
    site.date = noon
    try:
        start = site.previous_rising(ephem.Sun())
    except (ephem.AlwaysUpError, ephem.NeverUpError):
        start = noon

    def first(body, rising, since, horizon="0", centre=False):
        observer = ephem.Observer()
        observer.lat, observer.lon, observer.elevation = site.lat, site.lon, 0
        observer.pressure, observer.temp = (0, 10) if centre else (1010, 10)
        observer.horizon = horizon
        observer.date = since
        try:
            t = (observer.next_rising if rising else observer.next_setting)(body, use_center=centre)
        except (ephem.AlwaysUpError, ephem.NeverUpError):
            return None
        return t if t <= since + 1 else None

    row = {
        "sunset": first(ephem.Sun(), False, start),
        "dusk": first(ephem.Sun(), False, start, "-18", True),
        "moonrise": first(ephem.Moon(), True, start),
        "moonset": first(ephem.Moon(), False, start),
        "dawn": first(ephem.Sun(), True, start + 0.5, "-18", True),
        "sunrise": first(ephem.Sun(), True, start + 0.5),
        "saturnSet": first(ephem.Saturn(), False, start),
    }
    values = ", ".join("%.5f" % jd(row[k]) if row[k] is not None else "kNone" for k in row)
    print('    {"%s", %.4f, %.4f, %d, %.5f, {%s}},' % (name, lat, lon, zone, jd(noon), values))
