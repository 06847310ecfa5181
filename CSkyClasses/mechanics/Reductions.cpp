// Astrometric reductions; see Reductions.h.
#include "Reductions.h"
#include "ReducedSinCos.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Calendars.h"

namespace {

// Mean obliquity at J2000, 23 deg 26' 21.448".
const double kEps0 = SexagesimalToDecimal(23, 26, 21.448, '+') * kDegToRad;

// T in the formulas below: centuries from J2000, negative before it. It takes one date, so an
// interval between two dates is formed separately.
double Centuries(double jd) { return (jd - kJ2000) / kDaysPerCentury; }

// One term of the Earth-velocity series: multiples of the arguments L3, L5, L', M', F and the
// sine and cosine coefficients of x, y and z (1e-8 AU/day), with their rates per century.
struct VelocityTerm {
    // Small integer multiples: the row with 1 for both lMoon and mMoon has the argument L' + M'.
    signed char l3, l5, lMoon, mMoon, fMoon;
    // Each T field is multiplied by T and added to the coefficient before it. The first row's xs
    // gives 1719914e-8, or about 0.0172 AU/day, which is the Earth's orbital speed.
    int xs, xsT, xc, xcT, ys, ysT, yc, ycT, zs, zsT, zc, zcT;
    // When set, the five multiples are ignored, so such a row leaves them at zero.
    bool l6;  // the argument is the mean longitude of Saturn
};

// Ron and Vondrak (1986), the nine leading terms as tabulated by Meeus, Astronomical Algorithms,
// table 23.A.
constexpr VelocityTerm kVelocityTerms[] = {
    {1, 0, 0, 0, 0, -1719914, -2, -25, 0, 25, -13, 1578089, 156, 10, 32, 684185, -358, false},
    {2, 0, 0, 0, 0, 6434, 141, 28007, -107, 25697, -95, -5904, -130, 11141, -48, -2559, -55, false},
    {0, 1, 0, 0, 0, 715, 0, 0, 0, 6, 0, -657, 0, -15, 0, -282, 0, false},
    {0, 0, 1, 0, 0, 715, 0, 0, 0, 0, 0, -656, 0, 0, 0, -285, 0, false},
    {3, 0, 0, 0, 0, 486, -5, -236, -4, -216, -4, -446, 5, -94, 0, -193, 0, false},
    {0, 0, 0, 0, 0, 159, 0, 0, 0, 2, 0, -147, 0, -6, 0, -61, 0, true},
    {0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 26, 0, 0, 0, -59, 0, false},
    {0, 0, 1, 1, 0, 39, 0, 0, 0, 0, 0, -36, 0, 0, 0, -16, 0, false},
    {0, 2, 0, 0, 0, 33, 0, -10, 0, -9, 0, -30, 0, -5, 0, -13, 0, false},
};

// Long-term precession: span length and half length in centuries, first century of the table.
constexpr double kSpanCenturies = 80.0;
// Span 0 covers centuries -5000 to -4920. J2000 falls at 5000 / 80 = 62.5, the middle of span 62.
constexpr double kFirstCentury = -5000.0;

}  // namespace

// Cubic polynomials in arcseconds, converted to radians. T places the starting epoch and t is the
// signed interval from jd1 to jd2, so equal dates give three zero angles. Any output may be null.
void PrecessionAnglesIAU1976(double* zeta, double* z, double* theta, double jd1, double jd2)
{
    const double T = Centuries(jd1);
    const double t = (jd2 - jd1) / kDaysPerCentury;
    // The linear part is common to zeta and z, which differ from the second power of t on.
    const double first = (2306.2181 + 1.39656 * T - 0.000139 * T * T) * t;
    if (zeta) *zeta = (first + (0.30188 - 0.000344 * T) * t * t + 0.017998 * t * t * t) * kArcsecToRad;
    if (z) *z = (first + (1.09468 + 0.000066 * T) * t * t + 0.018203 * t * t * t) * kArcsecToRad;
    if (theta)
        *theta = ((2004.3109 - 0.85330 * T - 0.000217 * T * T) * t - (0.42665 + 0.000217 * T) * t * t -
                  0.041833 * t * t * t) *
                 kArcsecToRad;
}

// Cubic in degrees about the J2000 value. It goes with the IAU 1976 angles in
// PrecessionNutationMatrixIAU1976; the long-term routines take their obliquity from
// LongTermPrecessionAngles instead.
double MeanObliquity(double jd)
{
    const double T = Centuries(jd);
    return (23.439291 - 0.0130042 * T - 1.6e-7 * T * T + 5.04e-7 * T * T * T) * kDegToRad;
}

// Four largest-term nutation from the Moon's node and the mean longitudes of Sun and Moon. Both
// outputs are written unconditionally, so neither may be null.
void NutationShort(double* dpsi, double* deps, double jd)
{
    const double T = Centuries(jd);
    // Reducing in degrees first keeps even the doubled angles below 4 pi, well inside the range
    // where SinCos uses its polynomials.
    const double node = NormalizeDegrees360(125.0445 - 1934.1363 * T) * kDegToRad;
    const double sun = NormalizeDegrees360(280.4665 + 36000.7698 * T) * kDegToRad;
    const double moon = NormalizeDegrees360(218.3165 + 481267.8813 * T) * kDegToRad;
    double sNode, cNode, sSun, cSun, sMoon, cMoon, sNode2, cNode2;
    reducedsincos::SinCos(node, &sNode, &cNode);
    reducedsincos::SinCos(2 * sun, &sSun, &cSun);
    reducedsincos::SinCos(2 * moon, &sMoon, &cMoon);
    reducedsincos::SinCos(2 * node, &sNode2, &cNode2);
    *dpsi = (-17.20 * sNode - 1.32 * sSun - 0.23 * sMoon + 0.21 * sNode2) * kArcsecToRad;
    *deps = (9.20 * cNode + 0.57 * cSun + 0.10 * cMoon - 0.09 * cNode2) * kArcsecToRad;
}

// Nutation in longitude projected on the equator with the true obliquity, in radians. A dpsi of
// -17.2" gives about -17.2 * 0.917 = -15.8", roughly one second of time.
double EquationOfEquinoxes(double jd)
{
    double dpsi, deps, eps;
    NutationShort(&dpsi, &deps, jd);
    LongTermPrecessionAngles(nullptr, nullptr, nullptr, &eps, jd);
    return dpsi * cos(eps + deps);
}

// Sums the trigonometric series for the three components in AU per day, x, y and z sharing one
// sine and cosine per term.
double EarthVelocity(double* vx, double* vy, double* vz, double jd)
{
    const double T = Centuries(jd);
    // Mean longitudes in radians, left unreduced because SinCos reduces them. The fastest
    // argument, L' + M', gains about 16728 rad a century and so passes the 1e6 rad limit some 60
    // centuries from J2000, where the library functions take over.
    const double l3 = 1.7534703 + 628.3075849 * T;
    const double l5 = 0.5995465 + 52.9690965 * T;
    const double l6 = 0.8740168 + 21.3299095 * T;
    const double lMoon = 3.8103444 + 8399.6847337 * T;
    const double mMoon = 2.3555559 + 8328.6914289 * T;
    const double fMoon = 1.6279052 + 8433.4661601 * T;
    double x = 0, y = 0, z = 0;
    for (const VelocityTerm& term : kVelocityTerms) {
        const double a =
            term.l6 ? l6 : term.l3 * l3 + term.l5 * l5 + term.lMoon * lMoon + term.mMoon * mMoon + term.fMoon * fMoon;
        double s, c;
        reducedsincos::SinCos(a, &s, &c);
        x += (term.xs + term.xsT * T) * s + (term.xc + term.xcT * T) * c;
        y += (term.ys + term.ysT * T) * s + (term.yc + term.ycT * T) * c;
        z += (term.zs + term.zsT * T) * s + (term.zc + term.zcT * T) * c;
    }
    *vx = x * 1e-8;
    *vy = y * 1e-8;
    *vz = z * 1e-8;
    // The same value as the z output, not a speed or a status.
    return *vz;
}

// Relativistic aberration of u for an observer moving at beta, in units of the speed of light;
// beta must be shorter than 1. The length of u is kept. With beta of 1e-4 at right angles to u, h
// is 0 and the direction tilts by 1e-4 rad, about 20.6".
double ApplyAberration(const Vector3* u, const Vector3* beta, Vector3* out)
{
    const double g = VectorLength(u);
    // h is the component of beta along u; a zero vector takes 0 here instead of dividing by zero,
    // and comes out as zero.
    const double h = g > 0.0 ? VectorDot(u, beta) / g : 0.0;
    // The reciprocal of the Lorentz factor, not the speed of light.
    const double c = sqrt(1.0 - VectorDot(beta, beta));
    const double g2 = g * (1.0 + h / (1.0 + c));
    const double k = 1.0 / (1.0 + h);
    // Built apart from *out, so out may point to u or beta.
    const Vector3 result = {(c * u->x + g2 * beta->x) * k, (c * u->y + g2 * beta->y) * k,
                            (c * u->z + g2 * beta->z) * k};
    *out = result;
    return (1.0 - h) / c;
}

// Prime-vertical radius of curvature of the ellipsoid at latitude lat.
static double PrimeVerticalRadius(double lat, double radius, double flattening)
{
    // b is the ratio of polar to equatorial radius. The result runs from radius at the equator to
    // radius / b at the poles.
    const double c = cos(lat), s = sin(lat), b = 1.0 - flattening;
    return radius / sqrt(c * c + b * b * s * s);
}

void ObserverRotationVelocity(double* vx, double* vy, double* vz, double lon, double lat, double height, double radius,
                              double flattening, double rate)
{
    // Rotation rate times distance from the axis, directed east. Height and radius must share a
    // unit, which with the rate sets the unit of the velocity.
    const double speed = rate * (PrimeVerticalRadius(lat, radius, flattening) + height) * cos(lat);
    *vx = -speed * sin(lon);
    *vy = speed * cos(lon);
    *vz = 0.0;
}

void GeodeticToCartesian(double* x, double* y, double* z, double lon, double lat, double height, double radius,
                         double flattening)
{
    // The factor b * b on z below accounts for the flattening: at a pole n is radius / b, so n * b
    // * b is the polar radius, radius * b.
    const double n = PrimeVerticalRadius(lat, radius, flattening);
    const double b = 1.0 - flattening;
    *x = (n + height) * cos(lat) * cos(lon);
    *y = (n + height) * cos(lat) * sin(lon);
    *z = (n * b * b + height) * sin(lat);
}

void CartesianToGeodetic(double* lon, double* lat, double* height, double x, double y, double z, double radius,
                         double flattening)
{
    *lon = Atan2Positive(y, x);
    const double p = sqrt(x * x + y * y);
    // Off the axis the latitude is iterated. On it z / p is undefined, so the sign of z picks the
    // pole and height counts from the polar radius; the centre itself gets latitude 0 and height
    // -radius.
    if (p > 0.0) {
        const double e2 = 2.0 * flattening - flattening * flattening;
        // Starts from the geocentric latitude, which is already the answer for a sphere: e2 is
        // then 0 and the first pass ends the loop.
        double phi = atan(z / p);
        double next = phi;
        double k = 1.0;
        // Converges in a few passes for any body flattening; the bound keeps a non-finite input
        // from looping forever.
        for (int pass = 0; pass < 100; pass++) {
            const double s = sin(phi);
            // The prime-vertical radius as a multiple of the equatorial radius.
            k = 1.0 / sqrt(1.0 - e2 * s * s);
            next = atan((z + e2 * k * radius * s) / p);
            if (fabs(phi - next) <= 1e-8) break;
            phi = next;
        }
        *lat = next;
        *height = p / cos(next) - radius * k;
    } else if (z != 0.0) {
        *lat = z > 0.0 ? kHalfPi : -kHalfPi;
        *height = fabs(z) - radius * (1.0 - flattening);
    } else {
        *lat = 0.0;
        *height = -radius;
    }
}

void EquatorialToHorizontal(double* azimuth, double* altitude, double ra, double dec, double lon, double lat, double jd)
{
    // East longitude is positive, as it adds to Greenwich sidereal time.
    const double hourAngle = GreenwichSiderealTime(jd) + lon - ra;
    const double cosDec = cos(dec);
    // tan(dec) would blow up here, so azimuth is set to 0. Elsewhere atan2 gives the angle from
    // south and adding pi counts it from north through east: at latitude 45 deg, a star on the
    // equator at hour angle 0 gets pi, due south.
    if (fabs(cosDec) < 1e-12)  // at a pole; the engine's pi/2 leaves cos a trace above zero
        *azimuth = 0.0;
    else
        *azimuth = NormalizeAngle2Pi(atan2(sin(hourAngle), cos(hourAngle) * sin(lat) - tan(dec) * cos(lat)) + kPi);
    *altitude = asin(sin(lat) * sin(dec) + cos(lat) * cosDec * cos(hourAngle));
}

// Mode 1 is Saemundsson's formula, for a true altitude; other modes use Bennett's, for an apparent
// one. Altitude and result are in radians, pressure in millibars, temperature in Celsius. At
// altitude 0 in standard air they give about 29' and 34.5'.
double Refraction(int mode, double altitude, double pressure, double temperature)
{
    double a = altitude * kRadToDeg;
    double arcmin;
    if (mode == 1) {
        // The angle inside the tangent is smallest near -1.9 deg. Lower down the formula would
        // turn back and then reach its pole at -5.11, so refraction is held at its greatest value.
        a = fmax(a, -1.9);
        arcmin = 1.02 / tan((a + 10.3 / (a + 5.11)) * kDegToRad);
    } else {
        // The same turning point for this formula lies near -1.7 deg.
        a = fmax(a, -1.7);
        arcmin = 1.0 / tan((a + 7.31 / (a + 4.4)) * kDegToRad);
    }
    // The factors are 1 at 1010 millibars and 10 C; zero pressure gives no refraction.
    return arcmin * (pressure / 1010.0) * (283.0 / (273.0 + temperature)) * kArcminToRad;
}

void PrecessionNutationMatrixIAU1976(Matrix3* m, bool nutation, double jd1, double jd2)
{
    double zeta, z, theta;
    PrecessionAnglesIAU1976(&zeta, &z, &theta, jd1, jd2);
    if (nutation) {
        const double eps = MeanObliquity(jd2);
        double dpsi, deps;
        NutationShort(&dpsi, &deps, jd2);
        // Each pair after the count is an axis (0 x, 1 y, 2 z) and an angle.
        RotationMatrix(m, 6, 2, zeta, 1, theta, 2, z, 0, -eps, 2, dpsi, 0, eps + deps);
    } else {
        RotationMatrix(m, 3, 2, zeta, 1, theta, 2, z);
    }
}

// A positive direction turns equatorial axes to ecliptic ones, as the first step of nutation does;
// otherwise the inverse.
void ObliquityRotation(Matrix3* m, int direction, double eps) { RotationMatrix(m, 1, 0, direction > 0 ? -eps : eps); }

void GalacticMatrix(Matrix3* m, int direction, double jd)
{
    // The galactic pole lies at inclination 62.6 deg to the B1950 equator about the node at right
    // ascension 282.25 deg, and the node lies at galactic longitude 33 deg.
    const double node = 282.25 * kDegToRad, inclination = 62.6 * kDegToRad, nodeLongitude = 33.0 * kDegToRad;
    double zeta, z, theta;
    // Precession runs from jd to B1950, because the galactic frame is defined on that equator. The
    // reverse matrix lists the same rotations backwards with opposite signs.
    PrecessionAnglesIAU1976(&zeta, &z, &theta, jd, kB1950);
    if (direction > 0)
        RotationMatrix(m, 6, 2, zeta, 1, theta, 2, z, 2, -node, 0, -inclination, 2, nodeLongitude);
    else
        RotationMatrix(m, 6, 2, -nodeLongitude, 0, inclination, 2, node, 2, -z, 1, -theta, 2, -zeta);
}

void HorizonMatrix(Matrix3* m, int direction, double localSiderealTime, double lat)
{
    if (direction >= 1) {
        RotationMatrix(m, 2, 2, kPi - localSiderealTime, 1, lat - kHalfPi);
        // Flipping the second row makes the frame left-handed, so that azimuth grows from north
        // through east. The inverse must flip the second column instead.
        for (int c = 0; c < 3; c++) m->m[1][c] = -m->m[1][c];
    } else {
        RotationMatrix(m, 2, 1, kHalfPi - lat, 2, localSiderealTime - kPi);
        for (int r = 0; r < 3; r++) m->m[r][1] = -m->m[r][1];
    }
}

// Evaluates four Chebyshev series, one per angle, on the 80-century span holding the date. Null
// outputs are skipped.
void LongTermPrecessionAngles(double* chi, double* omega, double* psi, double* eps, double jd)
{
    // The angles of the date asked for last on this thread: a chart's new date asks for them for its
    // precession, its mean obliquity and its ecliptic frame, four times over.
    thread_local double lastDate = std::numeric_limits<double>::quiet_NaN(), last[4];
    // The NaN start value equals no date, so the first call always computes, and a NaN date never
    // matches.
    if (jd == lastDate) {
        if (chi) *chi = last[0];
        if (omega) *omega = last[1];
        if (psi) *psi = last[2];
        if (eps) *eps = last[3];
        return;
    }
    const double T = Centuries(jd);
    // Beyond the table the first or last span is extrapolated; a non-finite date reads span 0.
    double spanIndex = trunc(trunc(T - kFirstCentury) / kSpanCenturies);
    // Written as a negation so that NaN is caught along with negatives before the cast to int.
    if (!(spanIndex >= 0.0)) spanIndex = 0.0;
    const int span = static_cast<int>(std::min(spanIndex, double(kLongTermPrecessionSpans - 1)));
    const double centre = kFirstCentury + kSpanCenturies * span + kSpanCenturies / 2.0;
    // Position in the span from -1 to 1. For T = 20 the span is 62, its centre 0 and tau 0.5.
    const double tau = (T - centre) / (kSpanCenturies / 2.0);

    const double(*c)[4] = kLongTermPrecessionTable[span];
    double sum[4] = {c[0][0], c[0][1], c[0][2], c[0][3]};
    double previous = 1.0, current = tau;
    for (int k = 1; k < kLongTermPrecessionTerms; k++) {
        if (k >= 2) {
            // Chebyshev recurrence; tau = 0.5 gives 2 * 0.5 * 0.5 - 1 = -0.5 for k = 2.
            const double next = 2.0 * tau * current - previous;
            previous = current;
            current = next;
        }
        for (int q = 0; q < 4; q++) sum[q] += c[k][q] * current;
    }
    for (int q = 0; q < 4; q++) last[q] = sum[q] * kDegToRad;
    // Set after last is filled, so the date and the stored radians agree.
    lastDate = jd;
    if (chi) *chi = last[0];
    if (omega) *omega = last[1];
    if (psi) *psi = last[2];
    if (eps) *eps = last[3];
}

// Goes through J2000: a carries jd1 to J2000 and m carries J2000 to jd2. Nutation applies to jd2
// alone, so the jd1 side is a mean frame.
void PrecessionMatrix(Matrix3* m, bool nutation, double jd1, double jd2)
{
    double dpsi = 0.0, deps = 0.0;
    if (nutation) NutationShort(&dpsi, &deps, jd2);

    Matrix3 a;
    // Exactly J2000 needs no rotation and skips the table.
    if (jd1 == kJ2000) {
        MatrixIdentity(&a);
    } else {
        double chi, omega, psi;
        LongTermPrecessionAngles(&chi, &omega, &psi, nullptr, jd1);
        // The inverse of the four-rotation form used for jd2 below, so equal dates without
        // nutation cancel to rounding.
        RotationMatrix(&a, 4, 2, chi, 0, -omega, 2, -psi, 0, kEps0);
    }

    if (jd2 == kJ2000) {
        if (nutation)
            RotationMatrix(m, 3, 0, -kEps0, 2, dpsi, 0, kEps0 + deps);
        else
            MatrixIdentity(m);
    } else {
        double chi, omega, psi, eps;
        LongTermPrecessionAngles(&chi, &omega, &psi, &eps, jd2);
        // The first four rotations reach the mean equator of jd2; the last three go to its
        // ecliptic, shift by dpsi and return with the true obliquity.
        if (nutation)
            RotationMatrix(m, 7, 0, -kEps0, 2, psi, 0, omega, 2, -chi, 0, -eps, 2, dpsi, 0, eps + deps);
        else
            RotationMatrix(m, 4, 0, -kEps0, 2, psi, 0, omega, 2, -chi);
    }
    // Rotations do not commute: the step to J2000 has to act before the step to jd2.
    MatrixPreMultiply(m, &a);
    MatrixCopy(m, &a);
}

// Fixed, with no date. The tilt about x leaves the x axis in place, so the second rotation puts
// the node of Saturn's equator at 128.4 deg.
void SaturnEquatorMatrix(Matrix3* m) { RotationMatrix(m, 2, 0, 6.67 * kDegToRad, 2, 128.4 * kDegToRad); }
