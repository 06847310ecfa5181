#include "LowPrecision.h"

#include "Calendars.h"
#include "SkyConstants.h"
#include "SkyMath.h"
#include "TheoryTables.h"

#include <cmath>

namespace {

// frac(x) keeps the sign of x, so an argument lies in (-2 pi, 2 pi).
double Argument(double a, double b, double d)
{
    double revolutions = a + b * d;
    return (revolutions - trunc(revolutions)) * kTwoPi;
}

void EvaluateBody(const LowPrecisionBody& body, double jd, double* lon, double* lat, double* radius)
{
    double d = jd - kJ2000;
    double args[8];
    for (int k = 0; k < 8; ++k) args[k] = Argument(body.argumentA[k], body.argumentB[k], d);
    double T = d / 36525.0 + 1.0;
    int latFirst = body.longitudeCount, radFirst = latFirst + body.latitudeCount;
    int end = radFirst + body.radiusCount;
    double sumL = SumLowPrecisionTerms(args, body.terms, 0, latFirst - 1, T);
    double sumB = SumLowPrecisionTerms(args, body.terms, latFirst, radFirst - 1, T);
    double sumR = SumLowPrecisionTerms(args, body.terms, radFirst, end - 1, T);
    if (lon) *lon = fmod(args[body.meanLongitudeSlot] + sumL / kRadToArcsec, kTwoPi);
    if (lat) *lat = sumB / kRadToArcsec;
    if (radius) *radius = sumR / 100000.0;
}

}  // namespace

double SumLowPrecisionTerms(const double arguments[8], const LowPrecisionTerm* terms, int first, int last, double T)
{
    double sum = 0.0;
    for (int n = first; n <= last; ++n) {
        const LowPrecisionTerm& term = terms[n];
        double angle = 0.0;
        for (int k = 0; k < 8; ++k)
            if (term.multipliers[k] != 0) angle += term.multipliers[k] * arguments[k];
        double value = term.function == 1 ? sin(angle) : cos(angle);
        for (int p = 0; p < term.power; ++p) value *= T;
        sum += term.coefficient * value;
    }
    return sum;
}

void LowPrecisionSun(double jd, double* lon, double* lat, double* distance)
{
    EvaluateBody(kLowPrecisionBodies[kLowPrecisionSun], jd, lon, lat, distance);
}

void LowPrecisionEarth(double jd, double* lon, double* lat, double* radius)
{
    double l, b;
    LowPrecisionSun(jd, &l, &b, radius);
    l += kPi;
    if (l > kTwoPi) l -= kTwoPi;
    if (lon) *lon = l;
    if (lat) *lat = -b;
}

void LowPrecisionMoon(double jd, double* lon, double* lat, double* distance)
{
    EvaluateBody(kLowPrecisionBodies[kLowPrecisionMoon], jd, lon, lat, distance);
}

void LowPrecisionMercury(double jd, double* lon, double* lat, double* radius)
{
    EvaluateBody(kLowPrecisionBodies[kLowPrecisionMercury], jd, lon, lat, radius);
}

void LowPrecisionVenus(double jd, double* lon, double* lat, double* radius)
{
    EvaluateBody(kLowPrecisionBodies[kLowPrecisionVenus], jd, lon, lat, radius);
}

void LowPrecisionMars(double jd, double* lon, double* lat, double* radius)
{
    EvaluateBody(kLowPrecisionBodies[kLowPrecisionMars], jd, lon, lat, radius);
}

void LowPrecisionJupiter(double jd, double* lon, double* lat, double* radius)
{
    EvaluateBody(kLowPrecisionBodies[kLowPrecisionJupiter], jd, lon, lat, radius);
}

void LowPrecisionSaturn(double jd, double* lon, double* lat, double* radius)
{
    EvaluateBody(kLowPrecisionBodies[kLowPrecisionSaturn], jd, lon, lat, radius);
}

void LowPrecisionUranus(double jd, double* lon, double* lat, double* radius)
{
    EvaluateBody(kLowPrecisionBodies[kLowPrecisionUranus], jd, lon, lat, radius);
}

void LowPrecisionNeptune(double jd, double* lon, double* lat, double* radius)
{
    EvaluateBody(kLowPrecisionBodies[kLowPrecisionNeptune], jd, lon, lat, radius);
}

void LowPrecisionPluto(double jd, double* lon, double* lat, double* radius)
{
    EvaluateBody(kLowPrecisionBodies[kLowPrecisionPluto], jd, lon, lat, radius);
}

void LowPrecisionSunPosition(double jd, double* lon, double* lat, double* distance)
{
    double n = jd - kJ2000;
    double g = (357.528 + 0.9856003 * n) * kDegToRad;
    double L = 280.46 + 0.9856474 * n;
    if (lon) *lon = NormalizeAngle2Pi((L + 1.915 * sin(g) + 0.020 * sin(2.0 * g)) * kDegToRad);
    if (lat) *lat = 0.0;
    if (distance) *distance = 1.00014 - 0.01671 * cos(g) - 0.00014 * cos(2.0 * g);
}

double EclipticToEquatorialVector(double jd, double lon, double lat, double distance, Vector3* out)
{
    double cosEps = 0.917484, sinEps = 0.397772;
    if (jd != kJ2000) {
        double eps = (23.439 - 0.0000004 * (jd - kJ2000)) * kDegToRad;
        cosEps = cos(eps);
        sinEps = sin(eps);
    }
    double cosB = 1.0, sinB = 0.0;
    if (lat != 0.0) {
        cosB = cos(lat);
        sinB = sin(lat);
    }
    double sinL = sin(lon);
    Vector3 v = {distance * cosB * cos(lon), distance * (cosB * cosEps * sinL - sinEps * sinB),
                 distance * (cosB * sinEps * sinL + cosEps * sinB)};
    if (out) *out = v;
    return v.z;
}

double NextSolarLongitudeDate(double target, double start, double end)
{
    double t = start;
    for (int i = 0; i < 10; i++) {
        double lon, lat, r;
        LowPrecisionSunPosition(t, &lon, &lat, &r);
        const double difference = NormalizeAnglePi(target - lon);
        t += difference / kDegToRad / 0.9856474;
        if (t < start) t += 365.25;
        if (t > end) t -= 365.25;
        if (std::fabs(difference) <= (0.01 * kDegToRad)) break;
    }
    return t >= start && t <= end ? t : INFINITY;
}
