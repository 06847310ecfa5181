/*
 * Turns distances, directions and phase angles into apparent sizes and visual magnitudes. The
 * functions share no state and need no order of calls; AngleBetween can supply the phase angle in
 * radians that the magnitude formulas take. The planet formulas add a constant, the common
 * distance term and, where the phase counts, a polynomial in degrees. Several functions answer
 * degenerate input with a limiting angle or an infinite magnitude, so that no logarithm or arc
 * function fails on it.
 */
#include "Photometry.h"

#include "SkyMath.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// The opposite of Saturn's north-pole unit vector, J2000 equatorial.
constexpr Vector3 kSaturnSouthPole = {-0.0856116575103, -0.0735337181506, -0.99361131052};

// Zero at r = delta = 1, so a planet's constant is its magnitude there at zero phase (for Saturn
// with the rings edge-on). r = 5 and delta = 4 add 5 log10(20) = 6.51.
double DistanceTerm(double r, double delta) { return 5.0 * log10(r * delta); }

}  // namespace

double AngularDiameter(double diameter, double distance)
{
    double half = diameter / 2.0;
    // The viewpoint is inside the sphere, and asin would get an argument above 1.
    if (half > distance) return kTwoPi;
    // Keeps zero size at zero distance from becoming 0 / 0.
    if (diameter == 0.0) return 0.0;
    return 2.0 * asin(half / distance);
}

double AngularRadius(double radius, double distance)
{
    if (radius > distance) return kPi;
    if (radius == 0.0) return 0.0;
    return asin(radius / distance);
}

double AngleBetween(const Vector3* u, const Vector3* v)
{
    double lengths = VectorLength(u) * VectorLength(v);
    // The negated test also catches a NaN length.
    if (!(lengths > 0.0)) return 0.0;
    double c = VectorDot(u, v) / lengths;
    // Rounding can push c just past 1 or -1, where acos gives NaN.
    if (c < -1.0) return kPi;
    if (c > 1.0) return 0.0;
    return acos(c);
}

double IlluminatedFraction(double phaseAngle) { return (1.0 + cos(phaseAngle)) / 2.0; }

double SaturnRingTilt(const Vector3* toSaturn, double length)
{
    if (!(length > 0.0)) return 0.0;
    // Seen from the north, the vector to Saturn points southward, so c and the tilt are positive.
    double c = std::clamp(VectorDot(toSaturn, &kSaturnSouthPole) / length, -1.0, 1.0);
    return kHalfPi - acos(c);
}

double SunMagnitude(double delta) { return -26.72 + 5.0 * log10(delta); }

double MoonMagnitude(double, double, double phaseAngle) { return -12.74 + 10.24 * phaseAngle / kPi; }

double MercuryMagnitude(double r, double delta, double phaseAngle)
{
    double i = phaseAngle * kRadToDeg;
    return -0.42 + DistanceTerm(r, delta) + 0.038 * i - 0.000273 * i * i + 0.000002 * i * i * i;
}

double VenusMagnitude(double r, double delta, double phaseAngle)
{
    double i = phaseAngle * kRadToDeg;
    return -4.40 + DistanceTerm(r, delta) + 0.0009 * i + 0.000239 * i * i - 0.00000065 * i * i * i;
}

double EarthMagnitude(double r, double delta) { return -3.86 + DistanceTerm(r, delta); }

double MarsMagnitude(double r, double delta, double phaseAngle)
{
    return -1.52 + DistanceTerm(r, delta) + 0.016 * phaseAngle * kRadToDeg;
}

double JupiterMagnitude(double r, double delta, double phaseAngle)
{
    return -9.40 + DistanceTerm(r, delta) + 0.005 * phaseAngle * kRadToDeg;
}

double SaturnMagnitude(double r, double delta, double phaseAngle, double ringTilt)
{
    double s = sin(ringTilt);
    return -8.88 + DistanceTerm(r, delta) + 0.044 * phaseAngle * kRadToDeg - 2.60 * fabs(s) + 1.25 * s * s;
}

double UranusMagnitude(double r, double delta, double phaseAngle)
{
    return -7.19 + DistanceTerm(r, delta) + 0.0028 * phaseAngle * kRadToDeg;
}

double NeptuneMagnitude(double r, double delta) { return -6.87 + DistanceTerm(r, delta); }

double PlutoMagnitude(double r, double delta, double phaseAngle)
{
    return -1.01 + DistanceTerm(r, delta) + 0.041 * phaseAngle * kRadToDeg;
}

double AsteroidMagnitude(double r, double delta, double phaseAngle, double H, double G)
{
    double t = tan(phaseAngle / 2.0);
    double phi1 = exp(-3.33 * pow(t, 0.63));
    double phi2 = exp(-1.87 * pow(t, 1.22));
    double F = (1.0 - G) * phi1 + G * phi2;
    // Phase angles near pi drive both exponentials to 0; beyond pi, pow of a negative t gives NaN,
    // which this test catches too.
    if (!(F > 0.0)) return kInfinity;
    return H + DistanceTerm(r, delta) - 2.5 * log10(F);
}

double CometMagnitude(double r, double delta, double H, double k)
{
    return H + 5.0 * log10(delta) + 2.5 * k * log10(r);
}

double SatelliteMagnitude(double rangeKm, double phaseAngle, double standardMagnitude)
{
    if (!(phaseAngle < kPi)) return kInfinity;
    // At 1000 km and half phase the logarithm term is 2.5 log10(1e6 / 0.5) = 15.75, which the
    // constant cancels.
    return standardMagnitude - 15.75 + 2.5 * log10(rangeKm * rangeKm / ((1.0 + cos(phaseAngle)) / 2.0));
}

double AbsoluteMagnitude(double apparent, double parsecs)
{
    if (parsecs > 0.0 && parsecs < kInfinity) return apparent - 5.0 * (log10(parsecs) - 1.0);
    return -kInfinity;
}

double ApparentMagnitude(double absolute, double parsecs)
{
    if (parsecs > 0.0 && parsecs < kInfinity) return absolute + 5.0 * (log10(parsecs) - 1.0);
    if (parsecs <= 0.0) return -kInfinity;
    return kInfinity;
}

double MagnitudeToFluxRatio(double m1, double m2)
{
    // The first magnitude decides when both are infinite.
    if (std::isinf(m1)) return m1 > 0 ? 0.0 : kInfinity;
    if (std::isinf(m2)) return m2 > 0 ? kInfinity : 0.0;
    // Five magnitudes are a factor of 100: m1 = 1, m2 = 6 gives 10^2.
    return pow(10.0, (m2 - m1) / 2.5);
}
