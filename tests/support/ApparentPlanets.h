// An independent oracle of apparent geocentric planet positions built from ERFA: eraPlan94 for the
// planet (light time applied), eraEpv00 for the Earth and eraAb for the annual aberration. The
// planets are good to some seconds of arc, which moves the instant of a slow extremum by a minute
// or so at most. Times are TT Julian dates unless a function says UT; angles radians.
#pragma once

#include <erfa.h>

#include <cmath>

namespace apparentplanets {

// TT - UT from 2019 to 2026: 37 leap seconds + 32.184 s, UT1 within a second of UTC.
constexpr double kTTMinusUT = 69.184 / 86400;

// The unit vector (ICRS axes) toward an ERFA planet (1 to 8) or the Sun (0) as seen from the
// Earth's centre.
inline void ApparentDirection(int planet, double tt, double direction[3])
{
    double earthH[2][3], earthB[2][3], p[2][3];
    eraEpv00(tt, 0, earthH, earthB);
    double g[3] = {-earthH[0][0], -earthH[0][1], -earthH[0][2]};
    if (planet > 0) {
        double tau = 0;
        for (int k = 0; k < 3; k++) {
            eraPlan94(tt - tau, 0, planet, p);
            for (int i = 0; i < 3; i++) g[i] = p[0][i] - earthH[0][i];
            tau = eraPm(g) * 0.005775518304412128;  // days of light time per AU
        }
    }
    // The Earth's barycentric velocity in units of the speed of light (173.14 AU a day).
    double v[3], unit[3], length;
    for (int i = 0; i < 3; i++) v[i] = earthB[1][i] / 173.1446326846693;
    eraPn(g, &length, unit);
    eraAb(unit, v, eraPm(earthH[0]), std::sqrt(1 - eraPdp(v, v)), direction);
}

// The apparent geocentric ecliptic longitude of date.
inline double ApparentEclipticLongitude(int planet, double tt)
{
    double direction[3], ecliptic[3], rm[3][3];
    ApparentDirection(planet, tt, direction);
    eraEcm06(tt, 0, rm);
    eraRxp(rm, direction, ecliptic);
    return std::atan2(ecliptic[1], ecliptic[0]);
}

// The apparent angle between the planet and the Sun at a UT instant.
inline double Elongation(int planet, double ut)
{
    double p[3], s[3];
    ApparentDirection(planet, ut + kTTMinusUT, p);
    ApparentDirection(0, ut + kTTMinusUT, s);
    return eraSepp(p, s);
}

// The UT instant inside [a, b] of the planet's greatest elongation there, to a tenth of a second
// (golden-section search).
inline double GreatestElongation(int planet, double a, double b)
{
    const double r = 0.6180339887498949;
    double c = b - r * (b - a), d = a + r * (b - a);
    double fc = Elongation(planet, c), fd = Elongation(planet, d);
    while (b - a > 1e-6) {
        if (fc > fd) {
            b = d;
            d = c;
            fd = fc;
            c = b - r * (b - a);
            fc = Elongation(planet, c);
        } else {
            a = c;
            c = d;
            fc = fd;
            d = a + r * (b - a);
            fd = Elongation(planet, d);
        }
    }
    return 0.5 * (a + b);
}

}  // namespace apparentplanets
