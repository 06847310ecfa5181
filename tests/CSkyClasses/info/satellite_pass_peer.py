#!/usr/bin/python3
# An independent peer for the satellite tests: Debian's python3-ephem (its own orbit model, Sun and
# observer geometry) computes the passes and the apparent motion of a satellite from its two-line
# element set, with no refraction. Angles in radians, times as Julian dates (UT).
#
#   satellite_pass_peer.py passes LINE1 LINE2 LAT_DEG LON_DEG HEIGHT_M START_JD DAYS
#     one line per pass: rise_jd rise_az culmination_jd culmination_alt set_jd set_az
#     sun_alt_mid shadow_entry_jd shadow_exit_jd (nan when the satellite stays lit)
#   satellite_pass_peer.py motion LINE1 LINE2 LAT_DEG LON_DEG HEIGHT_M JD
#     az alt az_rate alt_rate ra dec ra_rate dec_rate range_rate_km_s (rates per second)
import sys

import ephem

DUBLIN_EPOCH = 2415020.0  # the Julian date of ephem's day 0
SECOND = 1.0 / 86400.0


def observer(lat, lon, height, jd):
    o = ephem.Observer()
    o.lat = str(lat)
    o.lon = str(lon)
    o.elevation = float(height)
    o.pressure = 0
    o.horizon = '0'
    o.date = ephem.Date(jd - DUBLIN_EPOCH)
    return o


def eclipsed(sat, o, jd):
    o.date = ephem.Date(jd - DUBLIN_EPOCH)
    sat.compute(o)
    return bool(sat.eclipsed)


def shadow(sat, o, rise, end):
    """Entry and exit of the shadow within the pass, to a second; nan when never shadowed."""
    samples = []
    t = rise
    while t <= end:
        samples.append((t, eclipsed(sat, o, t)))
        t += SECOND
    samples.append((end, eclipsed(sat, o, end)))
    dark = [t for t, e in samples if e]
    if not dark:
        return float('nan'), float('nan')
    return dark[0], dark[-1]


def passes(sat, lat, lon, height, start, days):
    o = observer(lat, lon, height, start)
    end = start + days
    while True:
        p = o.next_pass(sat)
        if p[0] is None:
            break
        rise = ephem.julian_date(p[0])
        if rise > end:
            break
        culmination, setting = ephem.julian_date(p[2]), ephem.julian_date(p[4])
        sun = ephem.Sun()
        probe = observer(lat, lon, height, 0.5 * (rise + setting))
        sun.compute(probe)
        entry, exit_ = shadow(sat, observer(lat, lon, height, rise), rise, setting)
        print('%.8f %.8f %.8f %.8f %.8f %.8f %.8f %.8f %.8f' % (
            rise, float(p[1]), culmination, float(p[3]), setting, float(p[5]), float(sun.alt), entry, exit_))
        o.date = ephem.Date(setting - DUBLIN_EPOCH + 60 * SECOND)


def motion(sat, lat, lon, height, jd):
    def at(t):
        o = observer(lat, lon, height, t)
        sat.compute(o)
        return float(sat.az), float(sat.alt), float(sat.ra), float(sat.dec), sat.range_velocity / 1000.0

    def turn(a, b):  # b - a, wrapped into (-pi, pi]
        d = (b - a) % (2 * ephem.pi)
        return d - 2 * ephem.pi if d > ephem.pi else d

    az, alt, ra, dec, rv = at(jd)
    before, after = at(jd - 0.5 * SECOND), at(jd + 0.5 * SECOND)
    print('%.9f %.9f %.9f %.9f %.9f %.9f %.9f %.9f %.6f' % (
        az, alt, turn(before[0], after[0]), after[1] - before[1], ra, dec, turn(before[2], after[2]),
        after[3] - before[3], rv))


def main(argv):
    mode, line1, line2 = argv[1], argv[2], argv[3]
    lat, lon, height = float(argv[4]), float(argv[5]), float(argv[6])
    sat = ephem.readtle('SATELLITE', line1, line2)
    if mode == 'passes':
        passes(sat, lat, lon, height, float(argv[7]), float(argv[8]))
    elif mode == 'motion':
        motion(sat, lat, lon, height, float(argv[7]))
    else:
        sys.exit('unknown mode ' + mode)


if __name__ == '__main__':
    main(sys.argv)
