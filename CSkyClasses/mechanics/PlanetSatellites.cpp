// Theories of the planets' natural satellites. Coefficients are those of the published theories
// in the truncations this engine uses: Lieske's theory of the Galilean satellites, Sinclair's
// Martian satellites, the Saturnian theories of the Explanatory Supplement to the Astronomical
// Almanac (1992), GUST86 for the five major Uranian moons, and the mean orbits of Triton, Nereid
// and Charon from the same Supplement.
#include "PlanetSatellites.h"
#include "ReducedSinCos.h"

#include "Calendars.h"
#include "GreatRedSpotTable.h"
#include "LunarTheory.h"
#include "Reductions.h"
#include "SolarSystemBodies.h"

#include <cmath>
#include <complex>

namespace {

// Working record for one orbit: a in AU, angles in radians, n in radians per day. What peri holds
// depends on the function that filled it: the longitude of pericentre, node included, from the
// Mars, Saturn, Uranus and Neptune theories, but the argument of pericentre for Charon and for
// moons from the body table. SatelliteMeanElements evens out the difference.
struct Elements {
    double a, e, i, peri, node, M, n;
};

double Rad(double degrees) { return degrees * kDegToRad; }

double SinDeg(double degrees) { return sin(Rad(degrees)); }

double CosDeg(double degrees) { return cos(Rad(degrees)); }

// Writes all seven outputs without testing the pointers, so the element functions below need seven
// valid ones.
void WriteElements(const Elements& el, double* a, double* e, double* i, double* peri, double* node, double* M,
                   double* n)
{
    *a = el.a;
    *e = el.e;
    *i = el.i;
    *peri = el.peri;
    *node = el.node;
    *M = el.M;
    *n = el.n;
}

// ---------------------------------------------------------------------------------------------
// Galilean satellites

struct GalileanArguments {
    double l[4];  // mean longitudes
    double pi3, pi4;  // longitudes of the perijoves of Ganymede and Callisto
    double w[4];  // ascending nodes on Jupiter's equator
    double psi;  // node of Jupiter's equator on the ecliptic
    double phi;  // great inequality of Europa
    double G;  // Jupiter's mean anomaly
};

// Every argument is linear in the days since the theory's epoch. The degrees are reduced to one
// turn before conversion, which keeps the angles small however far jd lies from the epoch: two
// days after it l[0] is 106.07859 + 406.97791 = 513.0565, stored as 153.0565 degrees in radians.
GalileanArguments GalileanArgumentsAt(double jd)
{
    const double t = jd - 2443000.5;
    auto angle = [](double degrees) { return Rad(NormalizeDegrees360(degrees)); };
    GalileanArguments g;
    g.l[0] = angle(106.07859 + 203.4889553630643 * t);
    g.l[1] = angle(175.733787 + 101.3747245566245 * t);
    g.l[2] = angle(120.5613855 + 50.31760915340462 * t);
    g.l[3] = angle(84.455823 + 21.57107087517961 * t);
    g.pi3 = angle(187.550171 + 0.00712408 * t);
    g.pi4 = angle(335.309254 + 0.00183939 * t);
    g.w[0] = angle(308.365749 - 0.1328061 * t);
    g.w[1] = angle(100.438938 - 0.03261535 * t);
    g.w[2] = angle(118.908928 - 0.00717678 * t);
    g.w[3] = angle(322.746564 - 0.00176018 * t);
    g.psi = angle(316.500101 - 0.00000248 * t);
    g.phi = angle(184.415351 + 0.17356902 * t);
    g.G = angle(30.2380210168 + 0.08309256178969453 * t);
    return g;
}

// Longitude correction, radius factor, semi-major axis and latitude factor of one moon.
void GalileanTerms(int index, const GalileanArguments& g, double* sigma, double* radiusFactor, double* a,
                   double* latitude)
{
    const double l1 = g.l[0], l2 = g.l[1], l3 = g.l[2], l4 = g.l[3];
    const double pi3 = g.pi3, pi4 = g.pi4, psi = g.psi;
    const double bigPi = 0.2351027442941222;
    using reducedsincos::Cosine;
    using reducedsincos::Sine;
    // The longitude correction s has to be complete before the latitude is formed in each case,
    // because the latitude's sines take the moon's corrected longitude. The amplitudes of s are
    // radians; those of the radius and latitude are fractions of the semi-major axis.
    double s = 0.0;
    switch (index) {
    case 0:
        s = 0.0082363 * Sine(2.0 * (l1 - l2)) - 0.0005596 * Sine(pi3 - pi4);
        *radiusFactor = 1.0 - 0.0041279 * Cosine(2.0 * (l1 - l2));
        *a = 0.002819347;
        *latitude = 0.0007038 * Sine(l1 - g.w[0] + s);
        break;
    case 1:
        s = -0.018564 * Sine(l1 - l2) + 0.0007571 * Sine(l1 - 2.0 * l2 + pi3) + 0.0006394 * Sine(l2 - pi3) +
            0.0004159 * Sine(l1 - 2.0 * l2 + pi4) + 0.0003451 * Sine(l2 - pi4) + 0.0003172 * Sine(g.phi);
        *radiusFactor = 1.0 + 0.0093748 * Cosine(l1 - l2) - 0.0003187 * Cosine(l2 - pi3);
        *a = 0.004485872;
        *latitude =
            0.0081575 * Sine(l2 - g.w[1] + s) + 0.0004512 * Sine(l2 - g.w[2] + s) - 0.0003286 * Sine(l2 - psi + s);
        break;
    case 2:
        s = 0.0029387 * Sine(l3 - pi3) + 0.00158 * Sine(l3 - pi4) - 0.0012038 * Sine(l2 - l3) +
            0.0006558 * Sine(pi3 - pi4) + 0.0003218 * Sine(2.0 * (l3 - l4));
        *radiusFactor = 1.0 - 0.0014691 * Cosine(l3 - pi3) + 0.0006333 * Cosine(l2 - l3);
        *a = 0.007155352;
        *latitude =
            0.0032387 * Sine(l3 - g.w[2] + s) + 0.0006871 * Sine(l3 - g.w[3] + s) - 0.0016876 * Sine(l3 - psi + s);
        break;
    // Any index other than 0 to 2 ends up here, so the caller must have checked the moon number.
    default:
        s = 0.0145573 * Sine(l4 - pi4) - 0.0006112 * Sine(pi3 - pi4) - 0.0005605 * Sine(g.G) -
            0.000484 * Sine(2.0 * (psi - bigPi)) - 0.0003318 * Sine(l4 - pi3);
        *radiusFactor = 1.0 - 0.0073328 * Cosine(l4 - pi4);
        *a = 0.012585436;
        *latitude =
            0.00443 * Sine(l4 - g.w[3] + s) - 0.0076439 * Sine(l4 - psi + s) - 0.0005075 * Sine(l4 - g.w[2] + s);
        break;
    }
    *sigma = s;
}

// ---------------------------------------------------------------------------------------------
// Martian satellites (Sinclair): the Laplace plane is given by its node and inclination on the
// equator of the theory; angles in degrees, rates per day or per Julian year (Laplace plane).

constexpr double kMarsMoonEpoch = 2441266.5;

// Angles are in degrees, but the rates have two units: the Laplace plane's are per Julian year,
// those of node, pericentre and mean longitude per day. Only n is in radians per day.
struct MarsMoon {
    double a, e, iDegrees;
    double laplaceNode0, laplaceNodeRate, laplaceIncl0, laplaceInclRate;
    double node0, nodeRate, peri0, periRate, lambda0, lambdaRate;
    double n;
};

constexpr MarsMoon kMarsMoons[2] = {
    {6.26974e-5, 0.015, 1.1, 47.39, -0.0014, 37.27, 0.0008, 327.9, -0.43533, 278.96, 0.43526, 232.41, 1128.844556,
     19.69445752530631},
    {1.56828e-4, 0.0004, 1.79, 46.37, -0.0014, 36.62, 0.0008, 240.38, -0.01801, 111.7, 0.01798, 28.96, 285.161888,
     4.976700036602542},
};

// ---------------------------------------------------------------------------------------------
// Saturnian satellites

// K shifts node and pericentre of the inner four from the theory's origin to the node of
// Saturn's equator on the B1950 equator.
constexpr double kSaturnInnerShift = -2.946639376141283 + 0.7248352383530621;

// Node and pericentre move by the Julian year here, the mean longitude by the day. The last field,
// n, is in radians per day and has the pericentre's motion already taken off.
struct SaturnInnerMoon {
    double a, e, iDegrees;
    double node0, nodeRate;  // degrees, degrees per Julian year
    double peri0, periRate;
    double lambda0, lambdaRate;  // degrees, degrees per day
    double sinW0, sin3W0;  // amplitudes of the W0 terms in the mean longitude
    double n;
};

// Rows follow the moon numbers 601 to 604. In the first row 365.56 degrees a year is 1.000849 a
// day, and 381.994516 - 1.000849 = 380.993667 degrees a day gives n = 6.649594 radians.
constexpr SaturnInnerMoon kSaturnInnerMoons[4] = {
    {0.00124171, 0.01986, 1.57, 49.4, -365.025, 107.0, 365.56, 128.839, 381.994516, -43.415, -0.714, 6.649593923042231},
    {0.00158935, 0.00532, 0.036, 145.0, -152.7, 312.7, 123.42, 200.155, 262.7319052, 0.0, 0.0, 4.579639231470333},
    {0.00197069, 0.000212, 1.1121, 111.41, -72.24754, 107.0, 72.29, 284.9982, 190.697920278, 2.0751, 0.0,
     3.3248522432800365},
    {0.00252413, 0.001715, 0.0289, 228.0, -30.6197, 173.6, 30.8381, 255.1183, 131.534920026, 0.0, 0.0,
     2.294243852282246},
};

// Saturn's equatorial plane to the Laplace-plane quantities shared by Rhea and Titan.
constexpr double kSinSaturnPlane = 0.47039592575729966;
// Despite its name this is used as an angle in radians: Rhea and Titan take tan() of it, about
// 0.2499. It is half the inclination whose sine is kSinSaturnPlane, so the two constants must
// change together.
constexpr double kTanRheaTitanPlane = 0.2448696940547426;

// Expects an index from 0 to 3 and does not check it. Evaluates the linear node and pericentre and
// the mean longitude with its two W0 terms, then moves node and pericentre to the new origin.
Elements SaturnInner(int index, double jd)
{
    const SaturnInnerMoon& m = kSaturnInnerMoons[index];
    const double t1 = jd - 2411093.0;
    const double y1 = t1 / 365.25;
    // In degrees, advancing 5.0616 a Julian year. It matters only for rows 0 and 2, since the
    // other two have zero amplitudes.
    const double W0 = 5.0616 * ((jd - 2433282.423) / 365.25 + 84.0);
    const double lambda = m.lambda0 + m.lambdaRate * t1 + m.sinW0 * SinDeg(W0) + m.sin3W0 * SinDeg(3.0 * W0);
    const double node = Rad(m.node0 + m.nodeRate * y1);
    const double peri = Rad(m.peri0 + m.periRate * y1);
    Elements el;
    el.a = m.a;
    el.e = m.e;
    el.i = Rad(m.iDegrees);
    // The mean anomaly is a difference of two longitudes from the same origin, so the unshifted
    // pericentre must be used here. Taking the shifted one would put the moon wrong by
    // kSaturnInnerShift.
    el.M = NormalizeAngle2Pi(Rad(lambda) - peri);
    el.node = NormalizeAngle2Pi(node + kSaturnInnerShift);
    el.peri = NormalizeAngle2Pi(peri + kSaturnInnerShift);
    el.n = m.n;
    return el;
}

// Builds eccentricity and pericentre from a sum of two rotating vectors, and tilts the orbit about
// a fixed plane with a third angle, E3. The angles are converted to radians first, so plain sin
// and cos are used throughout.
Elements Rhea(double jd)
{
    const double t1 = jd - 2411093.0;
    const double y1 = t1 / 365.25;
    const double E1 = Rad(305.0 + 10.2077 * y1);
    const double E2 = Rad(276.49 + 0.5219 * (jd - 2411368.0) / 365.25);
    const double E3 = Rad(356.87 - 10.2077 * y1);
    // h and k are e sin(peri) and e cos(peri). The vectors have lengths 0.001 and 0.00021, so e
    // stays between 0.00079 and 0.00121 and never reaches 0, where the pericentre would have no
    // direction.
    const double h = 0.00021 * sin(E1) + 0.001 * sin(E2);
    const double k = 0.00021 * cos(E1) + 0.001 * cos(E2);
    const double tilt = 0.005768281189292248;
    const double v = tilt * sin(E3);
    Elements el;
    el.a = 0.003524;
    el.e = sqrt(h * h + k * k);
    el.peri = Atan2Positive(h, k);
    el.i = 0.48894526329982796 + tilt * cos(E3);
    // v is a small displacement across the node line; dividing by the sine of the inclination
    // turns it into an angle along the reference plane. It reaches at most 0.005768 / 0.4704 =
    // 0.0123 radian, so the node needs no reduction to one turn.
    el.node = v / kSinSaturnPlane + 2.946503240459627;
    // The term in v carries the node's shift into the mean longitude, which is measured along the
    // reference plane to the node and then along the orbit. el.peri must already be set.
    el.M = NormalizeAngle2Pi(Rad(359.4727 + 79.69004007 * t1) + v * tan(kTanRheaTitanPlane) - el.peri);
    el.n = 1.3903658103178589;
    return el;
}

// Works in stages, each needing the one before: the slow angles W3 to W8, a first node and
// inclination, the angle psi to a second plane, the combinations f and g, and last the periodic
// terms added to the elements. All angles are in radians once the W values are formed.
Elements Titan(double jd)
{
    using reducedsincos::SinCos;
    using reducedsincos::Sine;
    const double T0 = (jd - 2415020.0) / 36525.0;
    const double t4 = jd - 2411368.0;
    const double y4 = t4 / 365.25;
    const double W3 = Rad(41.28 - 0.5219 * y4);
    const double W4 = Rad(275.837 + 0.5219 * y4);
    // W5 and W6 turn once in about 36000 / 1222 = 29.5 years, Saturn's period round the Sun, so
    // the terms built on them follow the Sun's position.
    const double W5 = Rad(267.2635 + 1222.1136 * T0);
    const double W6 = Rad(175.4762 + 1221.5515 * T0);
    const double W7 = Rad(2.4891 + 0.002435 * T0);
    const double W8 = Rad(113.35 - 0.2597 * T0);
    const double tilt = 0.005218510777347138;

    // Each angle's sine and cosine once (SinCos's sine is Sine's, its cosine Cosine's).
    double sW3, cW3, sW7, cW7;
    SinCos(W3, &sW3, &cW3);
    SinCos(W7, &sW7, &cW7);
    const double node1 = 2.9441644992619556 + tilt * sW3 / kSinSaturnPlane;
    const double incl1 = 0.4789113654301151 + tilt * cW3;
    double sNode, cNode, sIncl, cIncl;
    SinCos(node1 - W8, &sNode, &cNode);
    SinCos(incl1, &sIncl, &cIncl);
    // Solves the spherical triangle between the plane (incl1, node1) and the plane with
    // inclination W7 and node W8. Two arguments are used so that the quadrant comes out right;
    // with W7 = 0 the first would be 0 and the second positive, giving psi = 0.
    const double psi = Atan2Positive(sW7 * sNode, cW7 * sIncl - sW7 * cIncl * cNode);
    const double f = W5 - W8;
    const double g = W4 - node1 - psi;
    double s2fPsi, c2fPsi, s2g, c2g, s2fg, c2fg;
    SinCos(2.0 * f + psi, &s2fPsi, &c2fPsi);
    SinCos(2.0 * g, &s2g, &c2g);
    SinCos(2.0 * (f - g), &s2fg, &c2fg);
    const double lambda = NormalizeAngle2Pi(Rad(261.3121 + 22.57697385 * t4) + tan(kTanRheaTitanPlane) * tilt * sW3 -
                                            0.000176 * Sine(W6) - 0.000215 * Sine(2.0 * f) + 0.000057 * s2fPsi);
    Elements el;
    el.a = 0.00816765;
    // The periodic terms move e by at most 0.000257 about 0.028815, so it stays well inside the
    // elliptic range.
    el.e = 0.028815 - 0.000184 * c2g + 0.000073 * c2fg;
    // Not reduced to one turn, unlike the mean anomaly below, which is taken from this corrected
    // pericentre and not from W4.
    el.peri = W4 + 0.0063 * s2g + 0.0025 * s2fg;
    el.i = incl1 + 0.000232 * c2fPsi;
    el.node = node1 + 0.000503 * s2fPsi;
    el.M = NormalizeAngle2Pi(lambda - el.peri);
    // The rate of the mean longitude less that of W4: 22.57697385 degrees a day minus 0.5219 a
    // year, in radians. The periodic terms have no part in it.
    el.n = 0.3940175900829455;
    return el;
}

// Angles stay in degrees up to the final conversions, hence SinDeg and CosDeg. Two clocks run side
// by side: d counts days, while x counts years of 365.2422 days, not Julian years, and is 50 at
// its epoch. eta is the only argument driven by d alone; the others take x.
Elements Hyperion(double jd)
{
    const double d = jd - 2415020.0;
    const double x = (jd - 2433282.42345905) / 365.2422 + 50.0;
    const double eta = 93.13 + 0.562039 * d;
    const double zeta = 148.72 - 19.184 * x;
    const double theta = 105.31 - 2.392 * x;
    const double theta1 = 38.73 - 0.5353 * x;
    const double chi = 13.0 + 24.44 * x;
    const double mu = 31.9 + 61.7524 * x;
    const double kappa = 8.0 + 24.44 * x;
    const double rho = 176.0 + 12.22 * x;

    Elements el;
    el.a = 0.009904 - 0.00003422 * CosDeg(eta);
    // The eccentricity swings widely, mainly by 0.02321 with zeta, which goes round in 360 /
    // 19.184 = 18.8 years.
    el.e = 0.10441 + 0.02321 * CosDeg(zeta) - 0.00401 * CosDeg(eta) - 0.0011 * CosDeg(2.0 * zeta) +
           0.00013 * CosDeg(mu) + 0.00009 * CosDeg(zeta - eta);
    el.i = 0.4897393881094852 + Rad(-0.747 + 0.62 * CosDeg(theta) + 0.315 * CosDeg(theta1) - 0.018 * CosDeg(chi));
    // The divisor is the sine of the mean inclination, 0.4897394 radian less the 0.747 degree of
    // the line above. The same amplitudes appear in the inclination with cosines and here with
    // sines, so the orbit's pole moves on small circles.
    el.node = 2.946639376141283 +
              Rad(-0.061 + 0.62 * SinDeg(theta) + 0.315 * SinDeg(theta1) - 0.018 * SinDeg(chi)) / 0.45885116353125693;
    el.peri = NormalizeAngle2Pi(Rad(69.993 - 18.6702 * x - 13.36 * SinDeg(zeta) + 2.16 * SinDeg(2.0 * zeta) -
                                    0.47 * SinDeg(eta) + 0.1507 * SinDeg(theta) + 0.07 * SinDeg(mu)));
    // The large term is the libration from the resonance with Titan: the moon runs up to 9.089
    // degrees ahead of and behind its mean longitude in 360 / 0.562039 = 640.5 days. Leaving it
    // out would displace the moon by many of its own diameters.
    const double lambda = 176.7481 + 16.9199514 * d + 9.089 * SinDeg(eta) + 0.211 * SinDeg(eta + zeta) +
                          0.192 * SinDeg(zeta - eta) + 0.1507 * SinDeg(theta) - 0.091 * SinDeg(zeta) +
                          0.017 * SinDeg(kappa) - 0.014 * SinDeg(3.0 * eta) - 0.013 * SinDeg(rho) +
                          0.007 * SinDeg(2.0 * eta);
    el.M = NormalizeAngle2Pi(Rad(lambda) - el.peri);
    // The pericentre goes backwards by 18.6702 degrees a year, so n is larger than the mean
    // longitude's rate: 16.9199514 + 0.0511173 = 16.9710687 degrees, or 0.296201 radian per day.
    el.n = 0.2962010266307473;
    return el;
}

// Takes a slowly changing mean orbit, forms the arguments of the solar and Titan perturbations
// from it, and adds the periodic terms to all elements but n. Everything is in degrees until the
// elements are stored.
Elements Iapetus(double jd)
{
    // T, T0 and t4 have different epochs and units: T and T0 are Julian centuries, t4 is days. The
    // polynomials of the mean orbit belong to T, the solar terms to T0, and the Titan angles to t4
    // except for thetaT and the two nodes.
    const double T = (jd - 2409786.0) / 36525.0;
    const double T0 = (jd - 2415020.0) / 36525.0;
    const double t4 = jd - 2411368.0;

    // Mean orbit (degrees).
    const double a0 = 0.02380984;
    const double e0 = 0.0288184 + 0.000575 * T;
    const double i0 = 18.45959 - 0.9555 * T - 0.072 * T * T + 0.0054 * T * T * T;
    const double node0 = 143.1294 - 3.797 * T + 0.116 * T * T + 0.008 * T * T * T;
    const double peri0 = 352.905 + 11.65 * T;
    const double lambda0 = 76.19854 + 4.53795711 * (jd - 2409786.0);

    // Solar and Titan arguments (degrees).
    const double e1 = 4.367 - 0.195 * T0;
    const double W5 = 267.263 + 1222.114 * T0;
    const double periSun = 91.796 + 0.562 * T0;
    const double gT = 261.319 + 22.576974 * t4;
    const double periT0 = 277.102 + 0.001389 * t4;
    const double thetaT = 60.47 + 1.521 * T0;
    const double nodeT = 146.819 - 3.918 * T0;
    const double nodeT1 = 205.055 - 2.091 * T0;

    // These combinations are formed from the mean orbit, not from the corrected peri, node and
    // lambda below, so the corrections do not feed back into one another.
    const double u = peri0 - node0 - thetaT;
    const double tT = periT0 - nodeT1;
    const double gT1 = gT - periT0;
    const double l1 = W5 - periSun;
    const double o = periSun - nodeT;
    const double m = peri0 - node0 - e1;
    const double B = lambda0 - peri0;
    const double J = B + u - gT1 - tT;
    const double F = 3.0 * l1 + 2.0 * o;

    // The bracket holds the displacement e times the change of pericentre, so it is divided by the
    // mean eccentricity: the first term, 0.08077, becomes up to 0.08077 / 0.0288 = 2.8 degrees.
    // The eccentricity below has the matching cosine terms.
    const double peri =
        peri0 + (0.08077 * SinDeg(u - tT) + 0.03547 * SinDeg(gT1 + tT - u) + 0.02139 * SinDeg(2.0 * (l1 + o - m)) +
                 0.01632 * SinDeg(2.0 * B + u - gT1 - tT) + 0.0138 * SinDeg(B) -
                 0.00676 * SinDeg(2.0 * (u - l1 - o) + B) + 0.00028 * SinDeg(F - m)) /
                    e0;
    // Divided by the sine of the mean inclination for the same reason: 0.04204 / sin(18.46
    // degrees) is about 0.133 degree of node.
    const double node = node0 + (0.04204 * SinDeg(2.0 * (l1 + o) + e1) - 0.0142 * SinDeg(l1) +
                                 0.00358 * SinDeg(thetaT + J) + 0.0028 * SinDeg(F) - 0.0012 * SinDeg(2.0 * o + l1) -
                                 0.0006 * SinDeg(2.0 * l1) + 0.0003 * SinDeg(4.0 * l1 + 2.0 * o)) /
                                    SinDeg(i0);
    const double lambda = lambda0 - 0.04299 * SinDeg(J) - 0.06312 * SinDeg(l1) - 0.02231 * SinDeg(2.0 * (l1 + o)) -
                          0.00789 * SinDeg(2.0 * (B + m - l1 - o)) + 0.0065 * SinDeg(2.0 * (l1 + o) + e1);

    Elements el;
    el.a = a0 * (1.0 + 0.0009879 * CosDeg(J) + 0.0000787 * CosDeg(2.0 * (B + m - l1 - o)));
    el.e = e0 - 0.0014097 * CosDeg(u - tT) + 0.000619 * CosDeg(gT1 + tT - u) + 0.0003733 * CosDeg(2.0 * (l1 + o - m)) +
           0.0002849 * CosDeg(2.0 * B + u - gT1 - tT) + 0.0002408 * CosDeg(B) +
           0.000118 * CosDeg(2.0 * (m - l1 - o) + B);
    el.i = Rad(i0 + 0.04204 * CosDeg(2.0 * (l1 + o) + e1) + 0.0036 * CosDeg(thetaT + J) +
               0.00235 * CosDeg(thetaT + tT + gT1 + B + u) + 0.0058 * CosDeg(F) - 0.0024 * CosDeg(2.0 * o + l1));
    el.peri = NormalizeAngle2Pi(Rad(peri));
    el.node = NormalizeAngle2Pi(Rad(node));
    // Uses the corrected longitude and the corrected pericentre together; mixing a mean and a
    // corrected one would leave the 2.8 degree pericentre term in the moon's place.
    el.M = NormalizeAngle2Pi(Rad(lambda) - el.peri);
    el.n = 0.07919672598827417;
    return el;
}

// ---------------------------------------------------------------------------------------------
// Uranian satellites (GUST86, truncated)

struct GustTerm {
    // One rotating vector: phase in radians, rate in radians per day. A negative amplitude means
    // the opposite direction.
    double amplitude, phase, rate;
};

// The z terms sum to a vector of length e in the direction of the pericentre, the zeta terms to
// one of length sin(i / 2) in the direction of the node. The counts tell SumTerms how many entries
// are in use, so they must be kept in step with the initialisers.
struct UranusMoon {
    double a, n;
    double lambda0, lambdaRate, s1, s2, s3;
    GustTerm z[5];
    int zCount;
    GustTerm zeta[2];
    int zetaCount;
};

constexpr UranusMoon kUranusMoons[5] = {
    // 701 Ariel
    {0.00127689,
     2.49290524176,
     3.09804641,
     2.49295252,
     -0.0018605,
     0.00021999,
     0.0,
     {{0.00118763, 2.41, 4.727824e-5}, {0.00086159, 2.07, 2.179316e-5}},
     2,
     {{0.00035825, 0.40, -4.782474e-5}, {0.00029008, 0.59, -2.156628e-5}},
     2},
    // 702 Umbriel
    {0.00170811,
     1.51612631684,
     2.28540169,
     1.51614811,
     0.00066057,
     0.0,
     0.0,
     {{-0.00022795, 2.41, 4.727824e-5},
      {0.00390469, 2.07, 2.179316e-5},
      {0.00030917, 0.74, 1.580524e-5},
      {0.00022192, 0.43, 2.9363068e-6},
      {0.00054923, 5.71, -0.01157}},
     5,
     {{0.0011136, 0.59, -2.156628e-5}, {0.00035014, 1.75, -1.401373e-5}},
     2},
    // 703 Titania
    {0.00291388,
     0.7217155736931999,
     0.85635879,
     0.72171851,
     0.0,
     0.0,
     0.0,
     {{0.00093281, 0.74, 1.580524e-5}, {0.00112089, 0.43, 2.9363068e-6}, {0.00079343, 1.82, -0.0069008}},
     3,
     {{0.00068572, 1.75, -1.401373e-5}, {0.00037832, 4.21, -1.9713918e-6}},
     2},
    // 704 Oberon
    {0.00390059,
     0.4666891836932,
     -0.9155918,
     0.46669212,
     0.0,
     0.0,
     0.0,
     {{-0.00075868, 0.74, 1.580524e-5}, {0.00139734, 0.43, 2.9363068e-6}, {-0.00098726, 1.82, -0.0069008}},
     3,
     {{-0.00059633, 1.75, -1.401373e-5}, {0.00045196, 4.21, -1.9713918e-6}},
     2},
    // 705 Miranda: its inclination term is fixed, handled below.
    {8.6492e-4,
     4.4450378200000005,
     -0.23805158,
     4.44519055,
     0.02547217,
     -0.00308831,
     -0.0003181,
     {{0.00131238, 0.61, 1.5273e-4}, {-0.00012331, 0.15, 0.08606}, {-0.0001941, 6.04, 0.709}},
     3,
     {},
     0},
};

// Evaluates the terms at t days after the theory's epoch; a count of 0 gives the zero vector.
std::complex<double> SumTerms(const GustTerm* terms, int count, double t)
{
    std::complex<double> sum(0.0, 0.0);
    for (int k = 0; k < count; k++) {
        // Amplitudes may be negative, which std::polar does not accept.
        const double angle = terms[k].phase + terms[k].rate * t;
        sum += std::complex<double>(terms[k].amplitude * cos(angle), terms[k].amplitude * sin(angle));
    }
    return sum;
}

// A rate the table does not know is taken as no precession.
double KnownRate(float rate) { return std::isfinite(rate) ? rate : 0.0; }

// Mean elements of the body table carried from their epoch to jd.
bool TableElements(const SolarSystemBodyRecord& r, double jd, Elements* el)
{
    // Without any one of these values there is no orbit, and el is left as it was. The two
    // precession rates are not tested, because KnownRate replaces missing ones by 0.
    if (!std::isfinite(r.epoch) || !std::isfinite(r.semiMajorAxis) || !std::isfinite(r.n) || !std::isfinite(r.e) ||
        !std::isfinite(r.i) || !std::isfinite(r.w) || !std::isfinite(r.node) || !std::isfinite(r.M))
        return false;
    // The mean motion is in degrees per day but the precession rates are per Julian year, so both
    // intervals are needed.
    const double days = jd - r.epoch;
    const double years = days / 365.25;
    // The Sun's planets hold their semi-major axes in AU already.
    el->a = r.id < 10 ? r.semiMajorAxis : r.semiMajorAxis / kKmPerAU;
    el->e = r.e;
    el->i = Rad(r.i);
    el->peri = NormalizeAngle2Pi(Rad(r.w + KnownRate(r.wRate) * years));
    el->node = NormalizeAngle2Pi(Rad(r.node + KnownRate(r.nodeRate) * years));
    el->M = NormalizeAngle2Pi(Rad(r.M + r.n * days));
    el->n = Rad(r.n);
    return true;
}

// Great Red Spot: longitude at the end of the observation table and its drift afterwards.
double GRSDriftLongitude(double year) { return 71.0 + 21.0 * (year - 2025.16); }

}  // namespace

// ---------------------------------------------------------------------------------------------

bool GalileanMoonPosition(int moon, double jd, Vector3* position)
{
    // On a wrong number position is left untouched. The check also keeps the index within the four
    // longitudes.
    if (moon < 501 || moon > 504) return false;
    const int index = moon - 501;
    const GalileanArguments g = GalileanArgumentsAt(jd);
    double sigma, radiusFactor, a, latitude;
    GalileanTerms(index, g, &sigma, &radiusFactor, &a, &latitude);
    const double r = a * radiusFactor;
    // Counted from the node of Jupiter's equator, so the x axis of the result points to psi and
    // not to the origin of the theory's longitudes.
    const double longitude = g.l[index] - g.psi + sigma;
    double sine, cosine;
    reducedsincos::SinCos(longitude, &sine, &cosine);
    position->x = r * cosine;
    position->y = r * sine;
    // The latitude factor multiplies the mean distance a, not the disturbed r used for x and y.
    // The vector's length is therefore not exactly r.
    position->z = a * latitude;
    return true;
}

// The number before the axis and angle pairs is how many pairs follow, five here, with axes 0 and
// 2 alternating. All angles are fixed, so the frame does not depend on the date.
void JupiterEquatorFrame(Matrix3* m)
{
    RotationMatrix(m, 5, 0, 0.05417519451481551, 2, 3.778682528448913, 0, 0.022809882527233333, 2, 1.7452863168942898,
                   0, 0.4092062118579033);
}

void UranusEquatorFrame(Matrix3* m) { RotationMatrix(m, 2, 0, 1.3082988072946193, 2, 2.9098129289242114); }

void NereidOrbitFrame(Matrix3* m) { RotationMatrix(m, 2, 0, 0.3894353159973964, 2, 0.061470496255224764); }

// The elements refer to the moon's own Laplace plane, so they are only usable together with
// MarsMoonFrame for the same moon and date. On a wrong number nothing is written.
bool MarsMoonElements(int moon, double jd, double* a, double* e, double* i, double* peri, double* node, double* M,
                      double* n)
{
    if (moon != 401 && moon != 402) return false;
    const MarsMoon& m = kMarsMoons[moon - 401];
    const double d = jd - kMarsMoonEpoch;
    const double y = d / 365.25;
    const double laplaceNode = m.laplaceNode0 + m.laplaceNodeRate * y;
    const double pericentre = m.peri0 + m.periRate * d;
    double lambda = m.lambda0 + m.lambdaRate * d;
    // The two theories differ in this one term. The first grows with the square of the time,
    // 0.00124 * 50 * 50 = 3.1 degrees after 50 years; the second only swings by 0.27 degree.
    if (moon == 401)
        lambda += 0.00124 * y * y;  // Phobos's secular acceleration
    else
        lambda -= 0.27 * SinDeg(196.55 - 0.01801 * d);  // Deimos's long-period term
    Elements el;
    el.a = m.a;
    el.e = m.e;
    el.i = Rad(m.iDegrees);
    // Counted from the node of the Laplace plane and not reduced to one turn: 10000 days after the
    // epoch the first moon's node is 327.9 - 4353.3 = -4025.4 degrees.
    el.node = Rad(m.node0 + m.nodeRate * d);
    // pericentre is counted from the theory's origin, so the Laplace plane's node is taken off to
    // match the node above. For 401 at the epoch that is 278.96 - 47.39 = 231.57 degrees. The mean
    // anomaly needs no such step, both its longitudes having the same origin.
    el.peri = NormalizeAngle2Pi(Rad(pericentre - laplaceNode));
    el.M = NormalizeAngle2Pi(Rad(lambda - pericentre));
    el.n = m.n;
    WriteElements(el, a, e, i, peri, node, M, n);
    return true;
}

bool MarsMoonFrame(int moon, double jd, Matrix3* m)
{
    if (moon != 401 && moon != 402) return false;
    const MarsMoon& mm = kMarsMoons[moon - 401];
    const double y = (jd - kMarsMoonEpoch) / 365.25;
    const double laplaceNode = mm.laplaceNode0 + mm.laplaceNodeRate * y;
    const double laplaceInclination = mm.laplaceIncl0 + mm.laplaceInclRate * y;
    // Tilts by the inclination about axis 0 first, then turns to the node about axis 2. The plane
    // moves slowly, so the matrix has to be made for the date.
    RotationMatrix(m, 2, 0, Rad(laplaceInclination), 2, Rad(laplaceNode));
    return true;
}

// The reference plane changes within this range: 601 to 604 refer to Saturn's equator, 605 to 608
// to the ecliptic of B1950, as the stored orbit frames show. Any other number returns false with
// the outputs untouched.
bool SaturnMoonElements(int moon, double jd, double* a, double* e, double* i, double* peri, double* node, double* M,
                        double* n)
{
    Elements el;
    switch (moon) {
    case 601:
    case 602:
    case 603:
    case 604: el = SaturnInner(moon - 601, jd); break;
    case 605: el = Rhea(jd); break;
    case 606: el = Titan(jd); break;
    case 607: el = Hyperion(jd); break;
    case 608: el = Iapetus(jd); break;
    default: return false;
    }
    WriteElements(el, a, e, i, peri, node, M, n);
    return true;
}

bool UranusMoonElements(int moon, double jd, double* a, double* e, double* i, double* peri, double* node, double* M,
                        double* n)
{
    if (moon < 701 || moon > 705) return false;
    const UranusMoon& u = kUranusMoons[moon - 701];
    const double t = jd - 2444239.5;
    // Three long-period arguments with rates close to 1 : 2 : 3; the slowest takes about 79 years.
    // Titania and Oberon have zero amplitudes for all three.
    const double S1 = sin(1.32 - 0.000218167 * t);
    const double S2 = sin(2.64 - 0.000436336 * t);
    const double S3 = sin(3.97 - 0.000654502 * t);
    const double lambda = u.lambda0 + u.lambdaRate * t + u.s1 * S1 + u.s2 * S2 + u.s3 * S3;

    const std::complex<double> z = SumTerms(u.z, u.zCount, t);
    Elements el;
    el.a = u.a;
    el.e = std::abs(z);
    el.peri = Atan2Positive(z.imag(), z.real());
    if (moon == 705) {
        // Miranda's inclination is fixed; only its node moves.
        el.i = 2.0 * asin(0.03787171);
        el.node = NormalizeAngle2Pi(5.70 - 1.54449e-4 * t);
    } else {
        const std::complex<double> zeta = SumTerms(u.zeta, u.zetaCount, t);
        // The length of zeta is sin(i / 2), hence the doubled arcsine. For Ariel it is at most
        // 0.00035825 + 0.00029008 = 0.00064833, an inclination below 0.0013 radian.
        el.i = 2.0 * asin(std::abs(zeta));
        el.node = Atan2Positive(zeta.imag(), zeta.real());
    }
    // GUST86 counts longitudes from the node of Uranus's equator, the x axis of
    // UranusEquatorFrame; adding half a turn here would put every moon on the far side of Uranus.
    el.M = NormalizeAngle2Pi(lambda - el.peri);
    el.n = u.n;
    WriteElements(el, a, e, i, peri, node, M, n);
    return true;
}

void TritonElements(double jd, double* a, double* e, double* i, double* peri, double* node, double* M, double* n)
{
    const double d = jd - 2433282.5;
    // Serves as node and as pericentre longitude alike. The orbit is circular and has no
    // pericentre, so this makes the argument of pericentre 0 and the mean anomaly the angle from
    // the node. The inclination above 90 degrees makes the motion retrograde.
    const double longitude = NormalizeAngle2Pi(Rad(151.401 + 0.57806 * d / 365.25));
    const Elements el = {0.002368266,       0.0,       Rad(158.996),
                         longitude,         longitude, NormalizeAngle2Pi(Rad(200.913 + 61.2588532 * d)),
                         1.0590796340615185};
    WriteElements(el, a, e, i, peri, node, M, n);
}

// The reference plane follows a pole that circles slowly with N. The time is counted from J2000
// here, while TritonElements counts from its own epoch.
void TritonOrbitFrame(double jd, Matrix3* m)
{
    const double T = (jd - kJ2000) / 36525.0;
    const double N = fmod(359.28 + 54.308 * T, 360.0);
    const double ra = 298.72 + 2.58 * SinDeg(N) - 0.04 * SinDeg(2.0 * N);
    const double dec = 42.63 - 1.90 * CosDeg(N) + 0.01 * CosDeg(2.0 * N);
    // A plane whose pole is at (ra, dec) is inclined by 90 - dec to the equator and has its node
    // at ra + 90. With N = 0 the pole is at 298.72, 40.74, which gives an inclination of 49.26
    // degrees and a node at 388.72, the same as 28.72.
    RotationMatrix(m, 2, 0, Rad(90.0 - dec), 2, Rad(ra + 90.0));
}

void NereidElements(double jd, double* a, double* e, double* i, double* peri, double* node, double* M, double* n)
{
    const double d = jd - 2433680.5;
    const double T = d / 36525.0;
    const double psi = fmod(289.2 + 2.68 * T, 360.0);
    // The theory's pericentre angle is counted from the node (an argument of pericentre); the
    // longitude of pericentre returned here adds the node to it.
    const double argument = psi - 19.25 * SinDeg(2.0 * psi) - 3.23 * SinDeg(4.0 * psi);
    // Shares the psi terms with the argument. At the epoch psi = 289.2 gives an argument of 298.01
    // and a node of 313.85 degrees; their sum, 611.86, is passed on without reduction.
    const double ascendingNode = 329.3 - 2.4 * T + 19.7 * SinDeg(2.0 * psi) - 3.3 * SinDeg(4.0 * psi);
    const Elements el = {0.036868,
                         0.74515,
                         Rad(10.041),
                         Rad(argument + ascendingNode),
                         Rad(ascendingNode),
                         NormalizeAngle2Pi(Rad(358.91 + 0.999552 * d)),
                         0.017446620273145887};
    WriteElements(el, a, e, i, peri, node, M, n);
}

// Here the pericentre output is already an argument, unlike in the other element functions. It is
// 0 because the orbit is circular, so M is the angle from the node.
void CharonElements(double jd, double* a, double* e, double* i, double* w, double* node, double* M, double* n)
{
    const Elements el = {
        1.3099e-4,         0.0, Rad(94.30), 0.0, Rad(223.70), NormalizeAngle2Pi(Rad(78.6 + 56.3625 * (jd - 2445000.5))),
        0.9837111996550556};
    WriteElements(el, a, e, i, w, node, M, n);
}

bool SatelliteMeanElements(int number, double jd, double* a, double* e, double* i, double* w, double* node, double* M,
                           double* n)
{
    // A number without a row in the body table is refused even if one of the theories below covers
    // it.
    const int record = SolarSystemBodyRecordIndex(number);
    if (record < 0) return false;
    Elements el;
    bool pericentreIsLongitude = true;
    if (number == 301) {
        MoonMeanElements(jd, &el.a, &el.e, &el.i, &el.peri, &el.node, &el.M, &el.n);
    } else if (number == 401 || number == 402) {
        // The results of the theory functions need no test, since each branch admits only numbers
        // its function accepts.
        MarsMoonElements(number, jd, &el.a, &el.e, &el.i, &el.peri, &el.node, &el.M, &el.n);
    } else if (number >= 601 && number <= 608) {
        SaturnMoonElements(number, jd, &el.a, &el.e, &el.i, &el.peri, &el.node, &el.M, &el.n);
    } else if (number >= 701 && number <= 705) {
        UranusMoonElements(number, jd, &el.a, &el.e, &el.i, &el.peri, &el.node, &el.M, &el.n);
    } else if (number == 801) {
        TritonElements(jd, &el.a, &el.e, &el.i, &el.peri, &el.node, &el.M, &el.n);
    } else if (number == 802) {
        NereidElements(jd, &el.a, &el.e, &el.i, &el.peri, &el.node, &el.M, &el.n);
    } else if (number == 901) {
        CharonElements(jd, &el.a, &el.e, &el.i, &el.peri, &el.node, &el.M, &el.n);
        pericentreIsLongitude = false;
    } else {
        // The remaining bodies have no theory here. If their record is incomplete the function
        // fails before any output is written.
        if (!TableElements(kSolarSystemBodies[record], jd, &el)) return false;
        pericentreIsLongitude = false;
    }
    // Turns the longitude of pericentre into the argument that w stands for. The difference is not
    // reduced: a pericentre at 10 degrees with a node at 350 comes out as -340. Subtracting for
    // Charon or a table body would take the node off twice.
    if (pericentreIsLongitude) el.peri -= el.node;
    WriteElements(el, a, e, i, w, node, M, n);
    return true;
}

namespace {

// The moons' reference-plane matrices: one per body-table record, from the record's pole, with
// the rows of the moons whose theories name their own plane replaced by that plane carried from
// B1950 to J2000. Built once, on first use, whichever thread comes first.
struct OrbitFrames {
    // Indexed by body-table record, not by body number.
    Matrix3 frames[kSolarSystemBodyCount];
    // False where neither a pole nor a theory gives a plane; the matrix is then the identity and
    // must not be used.
    bool known[kSolarSystemBodyCount];

    OrbitFrames()
    {
        // This pass has to come before the SetCarried calls, which overwrite rows filled here.
        for (int r = 0; r < kSolarSystemBodyCount; r++) {
            const SolarSystemBodyRecord& body = kSolarSystemBodies[r];
            known[r] = std::isfinite(body.poleRA) && std::isfinite(body.poleDec);
            if (known[r])
                RotationMatrix(&frames[r], 2, 0, Rad(90.0 - body.poleDec), 2, Rad(body.poleRA + 90.0));
            else
                MatrixIdentity(&frames[r]);
        }
        Matrix3 precession, plane;
        PrecessionNutationMatrixIAU1976(&precession, false, kB1950, kJ2000);
        // plane is reused for one group of moons after another, so each call must directly follow
        // the line that sets it. The planes must match the elements: SaturnInner's shift, for one,
        // assumes Saturn's equator.
        SaturnEquatorMatrix(&plane);
        SetCarried(601, 604, plane, precession);
        ObliquityRotation(&plane, -1, MeanObliquity(kB1950));
        SetCarried(605, 609, plane, precession);
        UranusEquatorFrame(&plane);
        SetCarried(701, 705, plane, precession);
        NereidOrbitFrame(&plane);
        SetCarried(802, 802, plane, precession);
        // Charon's elements already refer to the B1950 equator, so only the precession is left.
        MatrixIdentity(&plane);
        SetCarried(901, 901, plane, precession);
    }

    // Gives the moons first to last, both included, the same matrix: the plane acts first, then
    // the precession. Numbers without a table row are passed over, and plane itself is not
    // changed.
    void SetCarried(int first, int last, const Matrix3& plane, const Matrix3& precession)
    {
        for (int number = first; number <= last; number++) {
            const int r = SolarSystemBodyRecordIndex(number);
            if (r < 0) continue;
            frames[r] = plane;
            MatrixPreMultiply(&precession, &frames[r]);
            known[r] = true;
        }
    }
};

const OrbitFrames& StoredOrbitFrames()
{
    // The language guarantees that a local static is built once, with other threads waiting until
    // the constructor has finished. Afterwards it is only read, so the reference can be shared.
    static const OrbitFrames frames;
    return frames;
}

}  // namespace

// Gives the plane to which SatelliteMeanElements refers its elements; use both with the same
// number and date. Only 301, 401, 402 and 801 depend on jd. Numbers up to 9 are refused, and on
// failure m is left as it was.
bool SatelliteOrbitFrame(int number, double jd, Matrix3* m)
{
    const int record = SolarSystemBodyRecordIndex(number);
    if (record < 0 || number <= 9) return false;
    switch (number) {
    case 301: {
        Matrix3 precession;
        // The Moon's elements refer to the ecliptic of date, so the tilt to the equator of date
        // comes first and the precession from jd to J2000 is multiplied on afterwards. The other
        // order would tilt by the wrong axis.
        ObliquityRotation(m, -1, MeanObliquity(jd));
        PrecessionNutationMatrixIAU1976(&precession, false, jd, kJ2000);
        MatrixPreMultiply(&precession, m);
        return true;
    }
    case 401:
    case 402: return MarsMoonFrame(number, jd, m);
    case 801: TritonOrbitFrame(jd, m); return true;
    default: {
        const OrbitFrames& stored = StoredOrbitFrames();
        if (!stored.known[record]) return false;
        *m = stored.frames[record];
        return true;
    }
    }
}

double JupiterGRSLongitude(double jd)
{
    const double year = JulianDateToYear(jd);
    double longitude;
    // The table runs from the newest observation to the oldest, so its start is the latest year
    // and its end the earliest. Later dates follow the drift line, 21 degrees a year.
    if (year >= kGreatRedSpotTableStart) {
        longitude = GRSDriftLongitude(year);
    } else if (year <= kGreatRedSpotTableEnd) {
        // Before the earliest observation the longitude is extrapolated linearly. Ten years
        // earlier it is 3308 + 803.16 = 4111.16, reduced at the end to 151.16 degrees.
        longitude = 3308.0 - 80.31565292842765 * (year - kGreatRedSpotTableEnd);
    } else {
        // Kept as the answer when the year falls in a gap between two segments.
        longitude = GRSDriftLongitude(year);
        for (int s = 0; s < kGreatRedSpotSegmentCount; s++) {
            const GreatRedSpotSegment& segment = kGreatRedSpotSegments[s];
            bool found = false;
            // Looks at neighbouring pairs, so a segment with a single row contributes nothing.
            for (int k = 0; k + 1 < segment.count; k++) {
                const GreatRedSpotObservation& newer = segment.rows[k];
                const GreatRedSpotObservation& older = segment.rows[k + 1];
                if (newer.year >= year && year >= older.year) {
                    const double f = (year - older.year) / (newer.year - older.year);
                    // f is 0 at the older and 1 at the newer observation. The longitudes are
                    // blended as they stand, so within a segment they must run on past 360: from
                    // 350 to 370 the middle is 360, but from 350 to 10 it would be 180.
                    longitude = older.longitude + f * (newer.longitude - older.longitude);
                    found = true;
                    break;
                }
            }
            if (found) break;
        }
    }
    return Rad(NormalizeDegrees360(longitude));
}
