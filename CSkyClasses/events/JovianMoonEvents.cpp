/*
 * Finds when moons are eclipsed, hidden, in transit or casting a shadow on their planet, and when
 * Jupiter's Great Red Spot crosses the central meridian. Two scans step through the interval
 * minute by minute, take positions from interpolating tracks, allow for light time and turn the
 * vectors into a common frame. The resulting phenomenon bits are compared with the previous
 * minute's, and a change marks a beginning or an end. One scan writes plain records, which a
 * second function makes into sky events; the other appends sky events directly and fills in their
 * ends later.
 */
#include "JovianMoonEvents.h"

#include "Calendars.h"
#include "CEventSearchContext.h"
#include "ChebyshevTrack.h"
#include "CPlanet.h"
#include "CSkyDatabase.h"
#include "CSkyMechanics.h"
#include "EngineBridge.h"
#include "LowPrecision.h"
#include "MinorBodyOrbits.h"
#include "ObserverState.h"
#include "PlanetSatellites.h"
#include "Reductions.h"
#include "RotationModels.h"
#include "SkyConstants.h"
#include "SolarSystemBodies.h"

#include <cmath>
#include <vector>

namespace {

constexpr double kMinute = kDaysPerMinute;
// Distances here are in AU, so dividing by this gives light time in days: 5 AU takes 0.0289 days,
// or 41.6 minutes.
constexpr double kLightSpeedAUPerDay = 173.14463348442058;
constexpr double kJupiterRadiusAU = 0.0004778945047813849;
constexpr double kJupiterFlattening = 0.0648744;
constexpr double kSunRadiusAU = 0.0046547587876752524;
// Spans of the interpolating polynomials that follow the bodies through a scan (days): well below
// the shortest periods in the planets' series, and below half the period of the fastest moon
// (Phobos, 0.32 days).
constexpr double kPlanetSpan = 1.0;
constexpr double kMoonSpan = 0.125;

double RoundToMinute(double jd) { return std::floor((jd - 0.5) * kMinutesPerDay + 0.5) / kMinutesPerDay + 0.5; }

Vector3 EclipticVector(double lon, double lat, double radius)
{
    Vector3 v;
    SphericalToCartesian(&v, lon, lat, radius);
    return v;
}

Vector3 EarthAt(double jd)
{
    double lon, lat, r;
    LowPrecisionEarth(jd, &lon, &lat, &r);
    return EclipticVector(lon, lat, r);
}

Vector3 BodyAt(int body, double jd)
{
    // The zeros matter: LowPrecisionBodyPosition leaves its outputs alone for a number it does not
    // know, and the result is then the zero vector, the Sun's place.
    double lon = 0, lat = 0, r = 0;
    LowPrecisionBodyPosition(body, &lon, &lat, &r, jd);
    return EclipticVector(lon, lat, r);
}

// Mean ecliptic of the date to the mean equator of the date.
void EclipticToEquator(Matrix3* O, double jd) { ObliquityRotation(O, -1, MeanObliquity(jd)); }

// Does the line from origin along direction (unit) meet the planet's globe, centred at centre,
// pole along z?
bool LineMeetsGlobe(const Vector3& origin, const Vector3& direction, const Vector3& centre, double radius,
                    double flattening)
{
    // The distance and the point of the hit are required by the call but not used; the answer is
    // only whether there is one.
    double t;
    Vector3 hit;
    return RaySpheroidIntersection(&origin, &direction, &centre, radius, flattening, &t, &hit);
}

// The phenomena of a moon now: its planetocentric position M, the planet's heliocentric P and
// the Earth's E, all in one frame whose z is the planet's pole.
uint32_t Phenomena(const Vector3& M, const Vector3& P, const Vector3& E, double radius, double flattening)
{
    // Every phenomenon puts the moon within about one planet radius of the line from the Earth or
    // from the Sun through the planet's centre (the disc seen from there, or the shadow, at the
    // moon's distance). A moon farther than 1.5 radii from both lines is in none: most minutes of
    // a scan end here, with two cross products.
    Vector3 toPlanet, across;
    VectorSubtract(&P, &E, &toPlanet);
    // 1.5 squared. The squared length of the cross product divided by that of the line's direction
    // is the squared distance of the moon from the line, so the test needs no square root or
    // division.
    const double near = 2.25 * radius * radius;
    VectorCross(&M, &toPlanet, &across);
    const bool nearSight = VectorDot(&across, &across) <= near * VectorDot(&toPlanet, &toPlanet);
    VectorCross(&M, &P, &across);
    if (!nearSight && VectorDot(&across, &across) > near * VectorDot(&P, &P)) return 0;

    uint32_t bits = 0;
    const double m = VectorLength(&M);
    Vector3 H, D;
    // H is the moon seen from the Sun and D the moon seen from the Earth.
    VectorAdd(&M, &P, &H);
    const double h = VectorLength(&H);
    VectorSubtract(&H, &E, &D);
    const double d = VectorLength(&D);
    const double dPlanet = VectorLength(&toPlanet);
    Vector3 uM = M, uH = H;
    VectorNormalize(&uM);
    VectorNormalize(&uH);
    // Seen from the moon, the planet lies along -M and the Sun along -H, so this is the angle
    // between their centres in the moon's sky. On the sunward side of the planet it is near 180
    // degrees and no eclipse can result.
    const double theta = AngularSeparation(&uM, &uH);
    // Apparent radii of the planet and the Sun as seen from the moon. The cap at 1 keeps asin from
    // returning NaN when the distance is smaller than the radius.
    const double rhoP = asin(std::fmin(1.0, radius / m)), rhoS = asin(std::fmin(1.0, kSunRadiusAU / h));
    // The Sun's disc must be wholly behind the planet's, so a partial eclipse does not count. For
    // Io, about 5.9 Jupiter radii out, the planet's radius is some 9.76 degrees and the Sun's
    // 0.05, so the eclipse lasts while theta is below about 9.71 degrees. The planet is taken as a
    // sphere here, unlike in the tests below.
    if (theta < rhoP - rhoS) bits |= kJovianEclipse;
    Vector3 sight = D;
    VectorNormalize(&sight);
    // One line of sight serves both cases: if it meets the globe, a moon nearer than the planet's
    // centre is in front of the disc and one farther away is behind it. The two bits therefore
    // never occur together.
    if (LineMeetsGlobe(E, sight, P, radius, flattening)) bits |= d < dPlanet ? kJovianTransit : kJovianOccultation;
    const Vector3 sun = {0, 0, 0};
    // The Sun is the origin of the frame. The shadow falls on the globe when the moon is nearer
    // the Sun than the planet is and the line from the Sun's centre through the moon meets the
    // globe, so it is the shadow's centre that is timed.
    if (h < VectorLength(&P) && LineMeetsGlobe(sun, uH, P, radius, flattening)) bits |= kJovianShadowTransit;
    return bits;
}

// Ecliptic of the date (at jd) to Jupiter's equatorial frame of the Galilean theory (S), and
// Jupiter's frame to the J2000 equator (J).
void JovianFrames(double jd, Matrix3* S, Matrix3* J)
{
    // R takes Jupiter's frame to the B1950 equator, so its transpose goes the other way. S is
    // built right to left: ecliptic to equator of the date, precession to B1950, then R
    // transposed.
    Matrix3 R, toB1950, fromB1950;
    JupiterEquatorFrame(&R);
    PrecessionNutationMatrixIAU1976(&toB1950, false, jd, kB1950);
    EclipticToEquator(S, jd);
    MatrixPreMultiply(&toB1950, S);
    MatrixPreMultiplyTransposed(&R, S);
    // A caller that needs only S passes null, as MoonFrame does.
    if (J) {
        PrecessionNutationMatrixIAU1976(&fromB1950, false, kB1950, kJ2000);
        *J = R;
        MatrixPreMultiply(&fromB1950, J);
    }
}

}  // namespace

// The Sun, body 0, is the origin. A number not listed leaves the outputs untouched, so callers
// should set them beforehand.
void LowPrecisionBodyPosition(int body, double* longitude, double* latitude, double* radius, double jd)
{
    switch (body) {
    case 0: *longitude = *latitude = *radius = 0; break;
    case 1: LowPrecisionMercury(jd, longitude, latitude, radius); break;
    case 2: LowPrecisionVenus(jd, longitude, latitude, radius); break;
    case 3: LowPrecisionEarth(jd, longitude, latitude, radius); break;
    case 4: LowPrecisionMars(jd, longitude, latitude, radius); break;
    case 5: LowPrecisionJupiter(jd, longitude, latitude, radius); break;
    case 6: LowPrecisionSaturn(jd, longitude, latitude, radius); break;
    case 7: LowPrecisionUranus(jd, longitude, latitude, radius); break;
    case 8: LowPrecisionNeptune(jd, longitude, latitude, radius); break;
    case 9: LowPrecisionPluto(jd, longitude, latitude, radius); break;
    case 301: LowPrecisionMoon(jd, longitude, latitude, radius); break;
    default: break;
    }
}

// Records come out in time order. Within one minute the Red Spot (moon 0) comes first, then moons
// 1 to 4, then the record for several shadows at once (moon -1). Times are those of the observer,
// on the scale of start and end, and the return value is the number written. An empty or reversed
// interval gives 0.
int FindJovianMoonEvents(uint32_t flags, JovianEvent* records, int maximumCount, double start, double end,
                         double grsLongitude)
{
    if (!records || !(start < end) || maximumCount <= 0) return 0;
    // Delta T and both frames are taken once, at the middle, and held for the whole scan. That
    // suits an interval over which precession is negligible, not one of many years.
    const double middle = 0.5 * (start + end);
    const double deltaT = DeltaT(0, middle) / kSecondsPerDay;
    Matrix3 S, J;
    JovianFrames(middle, &S, &J);
    // -1 means that the caller has no longitude of its own; any other value is in radians.
    if (grsLongitude == -1) grsLongitude = JupiterGRSLongitude(start + deltaT);

    const bool ends = flags & kJovianEnd;
    const bool moons = flags & (kJovianEclipse | kJovianOccultation | kJovianTransit | kJovianShadowTransit);
    bool wasShadow[4] = {}, wasTransit[4] = {}, wasOcculted[4] = {}, wasEclipsed[4] = {};
    int previousShadows = 0;
    double previousB = 0;
    int n = 0;
    // Drops what does not fit, so the tests below may write several records in a minute without
    // checking the capacity themselves.
    auto write = [&](double c, int moon, uint32_t kind) {
        if (n < maximumCount) records[n++] = {c, moon, kind};
    };

    // The Earth, Jupiter (at the instant and a light time before) and the moons, followed minute
    // by minute along interpolating polynomials of their theories.
    auto earth = [](double jd, Vector3* v) {
        *v = EarthAt(jd);
        return true;
    };
    auto jupiter = [](double jd, Vector3* v) {
        *v = BodyAt(5, jd);
        return true;
    };
    ChebyshevTrack<decltype(earth)> earthTrack(earth, kPlanetSpan);
    // Jupiter has two tracks because it is needed at t and again a light time earlier. With one
    // for each, the instants asked of a track move steadily forward instead of jumping back and
    // forth.
    ChebyshevTrack<decltype(jupiter)> jupiterTrack(jupiter, kPlanetSpan), jupiterEarlier(jupiter, kPlanetSpan);
    auto galilean = [](int moon) {
        return [moon](double jd, Vector3* v) { return GalileanMoonPosition(moon, jd, v); };
    };
    using MoonTrack = ChebyshevTrack<decltype(galilean(0))>;
    MoonTrack moonTracks[4] = {
        {galilean(501), kMoonSpan}, {galilean(502), kMoonSpan}, {galilean(503), kMoonSpan}, {galilean(504), kMoonSpan}};

    for (double a = start; a < end && n < maximumCount; a += kMinute) {
        double t = a + deltaT;
        Vector3 E, P;
        earthTrack.at(t, &E);
        jupiterTrack.at(t, &P);
        Vector3 toJupiter;
        VectorSubtract(&P, &E, &toJupiter);
        // First estimate of the light time, from where Jupiter is at t. Jupiter is then taken that
        // much earlier, and the distance to this earlier place gives the final tau.
        double tau = VectorLength(&toJupiter) / kLightSpeedAUPerDay;
        jupiterEarlier.at(t - tau, &P);
        VectorSubtract(&P, &E, &toJupiter);
        tau = VectorLength(&toJupiter) / kLightSpeedAUPerDay;
        // The moons' positions come in Jupiter's equatorial frame, so the Earth and Jupiter must
        // be turned into it before Phenomena can combine the three.
        MatrixTransform(&S, &E);
        MatrixTransform(&S, &P);
        Vector3 g;
        // The direction from the Earth to Jupiter, taken after the turn by S because J starts from
        // Jupiter's frame. The rotation model's pole is given against the equator that J leads to.
        VectorSubtract(&P, &E, &g);
        MatrixTransform(&J, &g);
        VectorNormalize(&g);
        // From here on t is the instant at which the light left Jupiter, and the rotation and the
        // moons are computed for it. The recorded minute still comes from a, when the light
        // arrives.
        t -= tau;
        const double c = RoundToMinute(a);

        // The Great Red Spot crosses the central meridian when the sub-Earth System II longitude
        // passes the spot's: B goes through pi from below.
        double poleRA, poleDec, w, rate;
        if (PlanetRotationModel(5, kRotationSystemII, &poleRA, &poleDec, &w, &rate, t)) {
            double lon, lat, angle;
            PlanetographicLonLat(&g, &lon, &lat, &angle, poleRA, poleDec, w);
            // The added pi keeps the wrap from 2 pi to 0 half a turn away from the event. With the
            // spot at 60 degrees, a longitude going from 59.8 to 60.4 takes B from 179.8 to 180.4,
            // which is a crossing. At the first minute previousB is only its initial 0, hence the
            // test a > start.
            const double B = NormalizeAngle2Pi(lon - grsLongitude + kPi);
            if (previousB < kPi && B > kPi && (flags & kJovianRedSpotTransit) && a > start)
                write(c, 0, kJovianRedSpotTransit);
            previousB = B;
        }

        // The moons' phenomena only when one of them is asked for: the Great Red Spot alone needs
        // none of their theories.
        if (!moons) continue;
        int shadows = 0;
        for (int j = 1; j <= 4 && n < maximumCount; j++) {
            Vector3 M;
            // A moon without a position is passed over for this minute and keeps its earlier
            // flags, so the gap by itself makes no beginning or end.
            if (!moonTracks[j - 1].at(t, &M)) continue;
            const uint32_t bits = Phenomena(M, P, E, kJupiterRadiusAU, kJupiterFlattening);
            const bool transit = bits & kJovianTransit, occulted = bits & kJovianOccultation;
            const bool eclipsed = bits & kJovianEclipse, shadow = bits & kJovianShadowTransit;
            const int i = j - 1;
            // At the first minute the earlier flags are all false, so a transit already under way
            // would look like a beginning; a > start prevents that. Its end is still found later.
            // The other phenomena follow the same rule.
            if (transit && !wasTransit[i] && a > start && (flags & kJovianTransit)) write(c, j, kJovianTransit);
            if (!transit && wasTransit[i] && (flags & (kJovianTransit | kJovianEnd)))
                write(c, j, kJovianTransit | kJovianEnd);
            // A moon already in shadow is dark, so its going behind the disc shows nothing and is
            // left out unless kJovianEnd is set. Suppose both kinds are asked for without that
            // flag, the eclipse lasts from minute 10 to 120 and the occultation from 40 to 150.
            // Then the records are the eclipse's beginning at 10 and the occultation's end at 150.
            if (occulted && !wasOcculted[i] && a > start && (flags & kJovianOccultation) && (!eclipsed || ends))
                write(c, j, kJovianOccultation);
            if (!occulted && wasOcculted[i] && (flags & (kJovianOccultation | kJovianEnd)) && (!eclipsed || ends))
                write(c, j, kJovianOccultation | kJovianEnd);
            if (eclipsed && !wasEclipsed[i] && a > start && (flags & kJovianEclipse) && (!occulted || ends))
                write(c, j, kJovianEclipse);
            if (!eclipsed && wasEclipsed[i] && (flags & (kJovianEclipse | kJovianEnd)) && (!occulted || ends))
                write(c, j, kJovianEclipse | kJovianEnd);
            if (shadow && !wasShadow[i] && a > start && (flags & kJovianShadowTransit))
                write(c, j, kJovianShadowTransit);
            if (!shadow && wasShadow[i] && (flags & (kJovianShadowTransit | kJovianEnd)))
                write(c, j, kJovianShadowTransit | kJovianEnd);
            // The flags are stored whether or not a record was written, so what is left out above
            // does not disturb the next comparison.
            wasTransit[i] = transit;
            wasOcculted[i] = occulted;
            wasEclipsed[i] = eclipsed;
            wasShadow[i] = shadow;
            if (shadow) shadows++;
        }
        // Written when the count of shadows on the disc rises from at most one to two or more;
        // going from two to three adds nothing. The matching end comes when it falls back to one
        // or none.
        if (shadows > 1 && previousShadows <= 1 && a > start && (flags & kJovianShadowTransit))
            write(c, -1, kJovianShadowTransit);
        if (previousShadows > 1 && shadows <= 1 && (flags & (kJovianShadowTransit | kJovianEnd)))
            write(c, -1, kJovianShadowTransit | kJovianEnd);
        previousShadows = shadows;
    }
    return n;
}

int FindJovianSkyEvents(const ObserverState& observer, bool geographic, std::vector<SkyEvent>* events, int limit,
                        double start, double end)
{
    CSkyDatabase* database = observer.database();
    if (!database || !events || int(events->size()) >= limit) return 0;
    // The caller's limit counts the events already in the list, so the buffer holds just the free
    // places. The test above guarantees at least one.
    std::vector<JovianEvent> records(size_t(limit - int(events->size())));
    const float override = observer.jupiterGRSLongitudeOverride();
    // An override of -1 means none and is passed on as the scan's own mark for that; otherwise it
    // is in degrees and is converted.
    const double grs = override == -1.0f ? -1.0 : override * kDegToRad;
    // Asking for the Red Spot alone lets the scan skip the moons' theories.
    const int n = FindJovianMoonEvents(kJovianRedSpotTransit, records.data(), int(records.size()), start, end, grs);
    SkyObjectID jupiterID;
    // Without Jupiter's identifier the events could not name their object, so nothing is added.
    if (!database->getPlanetSkyObjectID(5, &jupiterID)) return 0;
    CPlanet* jupiter = database->findPlanetByNumber(5);
    static const char* const kPatterns[4][2] = {{"%s Eclipse Begins", "%s Eclipse Ends"},
                                                {"%s Occultation Begins", "%s Occultation Ends"},
                                                {"%s Transit Begins", "%s Transit Ends"},
                                                {"%s Shadow Transit Begins", "%s Shadow Transit Ends"}};
    int added = 0;
    for (int k = 0; k < n && int(events->size()) < limit; k++) {
        const JovianEvent& record = records[size_t(k)];
        SkyEvent event;
        event.type = kEventJovianMoons;
        event.jdStart = record.julianDate;
        event.skyObjectIds = {jupiterID};
        const uint32_t kind = record.kind & ~kJovianEnd;
        if (record.kind == kJovianRedSpotTransit) {
            event.description = LocalizeEngineString("Jupiter GRS Transit");
        } else {
            const int row = kind == kJovianEclipse         ? 0
                            : kind == kJovianOccultation   ? 1
                            : kind == kJovianTransit       ? 2
                            : kind == kJovianShadowTransit ? 3
                                                           : -1;
            if (row < 0) continue;
            std::string name;
            if (record.moon > 0) {
                name = SolarSystemBodyName(500 + record.moon, true);
                CPlanet* moon = database->findPlanetByNumber(500 + record.moon);
                SkyObjectID moonID;
                if (moon && database->findSkyObjectIDOfObject(moon, &moonID)) event.skyObjectIds.push_back(moonID);
            } else {
                name = LocalizeEngineString("Multiple Moon");
            }
            const char* pattern = kPatterns[row][(record.kind & kJovianEnd) ? 1 : 0];
            if (!FormatEventText(LocalizeEngineString(pattern), name.c_str(), &event.description) &&
                !FormatEventText(pattern, name.c_str(), &event.description))
                continue;
        }
        // The maximum is unset here, so timeKey gives jdStart. If the planet object is missing,
        // the event is kept without a place.
        if (geographic && jupiter)
            EventGeographicPoint(observer, jupiter, false, &event.lonMax, &event.latMax, &event.elevationMax,
                                 event.timeKey());
        events->push_back(event);
        added++;
    }
    return added;
}

int FindJovianSkyEvents(CSkyMechanics* chart, bool geographic, std::vector<SkyEvent>* events, int limit, double start,
                        double end)
{
    if (!chart) return 0;
    return FindJovianSkyEvents(ObserverState(*chart), geographic, events, limit, start, end);
}

namespace {

// The moons of a planet are numbered from first to last, both included. A planet that is not in
// the table is passed over by the search.
struct MoonSystem {
    int planet;
    int first, last;
};
constexpr MoonSystem kMoonSystems[] = {{4, 401, 402}, {5, 501, 504}, {6, 601, 608},
                                       {7, 701, 705}, {8, 801, 802}, {9, 901, 901}};

// Zero, the default, makes the globe a sphere; of the planets in the table that applies to Pluto.
double MoonSystemFlattening(int planet)
{
    switch (planet) {
    case 4: return 0.0064763;
    case 5: return 0.0648744;
    case 6: return 0.0979624;
    case 7: return 0.0229273;
    case 8: return 0.0171;
    default: return 0.0;
    }
}

// What the scan keeps for a moon between minutes: the rotation into its frame and the phenomenon
// bits of the last minute that had a position.
struct FollowedMoon {
    int number;
    SkyObjectID id;
    Matrix3 frame;
    uint32_t previous;
};

// The frames of these moons are rebuilt at each minute of the scan, while the others keep the one
// made for its start. Adding a moon costs several matrix products a minute.
bool FrameFollowsDate(int moon) { return moon == 301 || moon == 401 || moon == 402 || moon == 801; }

// Ecliptic of the date to the moon's orbital frame: Z = F^T . P(date -> J2000) . O.
bool MoonFrame(int moon, double jd, Matrix3* Z)
{
    // The Galilean moons have a theory with its own frame. MoonPosition makes the same split, and
    // the two must stay in step, or the moon would be in one frame and the Earth and planet in
    // another.
    if (moon >= 501 && moon <= 504) {
        JovianFrames(jd, Z, nullptr);
        return true;
    }
    Matrix3 F, toJ2000;
    // A failure returns before Z is written, so a caller that refreshes a frame keeps the one it
    // had.
    if (!SatelliteOrbitFrame(moon, jd, &F)) return false;
    PrecessionNutationMatrixIAU1976(&toJ2000, false, jd, kJ2000);
    EclipticToEquator(Z, jd);
    MatrixPreMultiply(&toJ2000, Z);
    MatrixPreMultiplyTransposed(&F, Z);
    return true;
}

bool MoonPosition(int moon, double jd, Vector3* M)
{
    if (moon >= 501 && moon <= 504) return GalileanMoonPosition(moon, jd, M);
    double a, e, i, w, node, meanAnomaly, n;
    if (!SatelliteMeanElements(moon, jd, &a, &e, &i, &w, &node, &meanAnomaly, &n)) return false;
    // KeplerPosition takes the closest distance, not the semi-major axis: a = 10 and e = 0.1 give
    // 9.
    KeplerPosition(M, a * (1 - e), e, i, w, node, meanAnomaly);
    return true;
}

}  // namespace

// Returns the size of the whole list, not the number added as FindJovianSkyEvents does. Planets
// are scanned one after another, so the events are in time order within a planet but not across
// planets; a caller that needs one order must sort.
int FindPlanetMoonEvents(const ObserverState& observer, uint64_t moonKinds, const std::vector<int32_t>& moonSystems,
                         bool geographic, std::vector<SkyEvent>* events, int limit, std::map<int, uint32_t>* state,
                         bool fillOpenEnds, double start, double end)
{
    CSkyDatabase* database = observer.database();
    if (!database || !events) return events ? int(events->size()) : 0;
    const double deltaT = DeltaT(0, 0.5 * (start + end)) / kSecondsPerDay;
    static const char* const kPatterns[4] = {"%s Eclipse", "%s Occultation", "%s Transit", "%s Shadow Transit"};
    // The order in which the kinds are tested, and so the order of events that begin in the same
    // minute. It differs from the order of kPatterns, which is why the row is looked up separately
    // below.
    static const uint32_t kKinds[4] = {kJovianTransit, kJovianEclipse, kJovianOccultation, kJovianShadowTransit};

    for (int32_t planet : moonSystems) {
        const MoonSystem* system = nullptr;
        for (const MoonSystem& s : kMoonSystems)
            if (s.planet == planet) system = &s;
        SolarSystemBodyRecord record;
        SkyObjectID planetID;
        // An unknown planet, or one without data or an identifier, is passed over and the
        // remaining ones are still searched.
        if (!system || !GetSolarSystemBodyRecord(planet, &record) || !database->getPlanetSkyObjectID(planet, &planetID))
            continue;
        CPlanet* planetObject = database->findPlanetByNumber(planet);
        const double radius = record.radius / kKmPerAU, flattening = MoonSystemFlattening(planet);
        std::vector<FollowedMoon> moons;
        for (int number = system->first; number <= system->last; number++) {
            FollowedMoon moon = {number, {}, {}, 0};
            CPlanet* object = database->findPlanetByNumber(number);
            if (!object || !database->findSkyObjectIDOfObject(object, &moon.id)) continue;
            if (!MoonFrame(number, start + deltaT, &moon.frame)) continue;
            // Bits kept from an earlier call let a phenomenon run on across the join of two
            // intervals. If the same list is passed again, its end here closes the event begun
            // there.
            if (state) {
                auto found = state->find(number);
                if (found != state->end()) moon.previous = found->second;
            }
            moons.push_back(moon);
        }

        // The Earth, the planet and its moons followed minute by minute along interpolating
        // polynomials of their theories.
        auto earth = [](double jd, Vector3* v) {
            *v = EarthAt(jd);
            return true;
        };
        auto body = [planet](double jd, Vector3* v) {
            *v = BodyAt(planet, jd);
            return true;
        };
        auto moonOf = [](int number) {
            return [number](double jd, Vector3* v) { return MoonPosition(number, jd, v); };
        };
        using MoonTrack = ChebyshevTrack<decltype(moonOf(0))>;
        ChebyshevTrack<decltype(earth)> earthTrack(earth, kPlanetSpan);
        ChebyshevTrack<decltype(body)> planetTrack(body, kPlanetSpan), planetEarlier(body, kPlanetSpan);
        std::vector<MoonTrack> moonTracks;
        // Tracks and moons share the index m, so both lists must keep the same order.
        for (const FollowedMoon& moon : moons) moonTracks.emplace_back(moonOf(moon.number), kMoonSpan);

        // The scan stops as soon as the list is full, and events then still open get no end from
        // it.
        for (double u = start; u < end && int(events->size()) < limit; u += kMinute) {
            const double U = u + deltaT;
            Vector3 E0, P0, toPlanet;
            earthTrack.at(U, &E0);
            planetTrack.at(U, &P0);
            VectorSubtract(&P0, &E0, &toPlanet);
            // The planet and its moons are both taken at U - tau, so their relative places belong
            // to the same instant.
            const double tau = VectorLength(&toPlanet) / kLightSpeedAUPerDay;
            planetEarlier.at(U - tau, &P0);
            const double c = RoundToMinute(u);
            for (size_t m = 0; m < moons.size(); m++) {
                FollowedMoon& moon = moons[m];
                if (FrameFollowsDate(moon.number)) MoonFrame(moon.number, U, &moon.frame);
                // Copies, because each moon has its own frame and the turn is made in place.
                Vector3 M, E = E0, P = P0;
                if (!moonTracks[m].at(U - tau, &M)) continue;
                MatrixTransform(&moon.frame, &E);
                MatrixTransform(&moon.frame, &P);
                const uint32_t bits = Phenomena(M, P, E, radius, flattening);
                for (int k = 0; k < 4; k++) {
                    const uint32_t kind = kKinds[k];
                    if (!(moonKinds & kind)) continue;
                    if ((bits & kind) && !(moon.previous & kind) && u > start && int(events->size()) < limit) {
                        SkyEvent event;
                        event.type = kEventPlanetMoons;
                        event.subType = kind;
                        event.jdStart = c;
                        const int row = kind == kJovianEclipse       ? 0
                                        : kind == kJovianOccultation ? 1
                                        : kind == kJovianTransit     ? 2
                                                                     : 3;
                        const std::string name = SolarSystemBodyName(moon.number, true);
                        // A localized pattern that does not hold exactly one %s is refused, and
                        // the English one is used instead.
                        if (!FormatEventText(LocalizeEngineString(kPatterns[row]), name.c_str(), &event.description))
                            FormatEventText(kPatterns[row], name.c_str(), &event.description);
                        // The order matters: the search for the event to close expects the moon
                        // second.
                        event.skyObjectIds = {planetID, moon.id};
                        if (geographic && planetObject)
                            EventGeographicPoint(observer, planetObject, false, &event.lonMax, &event.latMax,
                                                 &event.elevationMax, event.jdStart);
                        events->push_back(event);
                    } else if (!(bits & kind) && (moon.previous & kind)) {
                        // Searched from the newest back, so the latest event of this moon and kind
                        // gets the end. If the phenomenon was already under way at the start, its
                        // beginning may not be in the list, and then nothing may match.
                        for (auto it = events->rbegin(); it != events->rend(); ++it) {
                            if (it->type == kEventPlanetMoons && it->subType == kind && it->skyObjectIds.size() >= 2 &&
                                SkyObjectIDsEqual(&it->skyObjectIds[1], &moon.id)) {
                                it->jdEnd = c;
                                break;
                            }
                        }
                    }
                }
                // All bits are kept, including those of kinds not asked for, so a later call with
                // the same state may ask for other kinds.
                moon.previous = bits;
                if (state) (*state)[moon.number] = bits;
            }
        }
    }
    // This covers the whole list, so events from other searches that have no end also get the end
    // of the interval.
    if (fillOpenEnds)
        for (SkyEvent& event : *events)
            if (event.jdEnd == -kInfinity) event.jdEnd = end;
    return int(events->size());
}

int FindPlanetMoonEvents(CSkyMechanics* chart, uint64_t moonKinds, const std::vector<int32_t>& moonSystems,
                         bool geographic, std::vector<SkyEvent>* events, int limit, std::map<int, uint32_t>* state,
                         bool fillOpenEnds, double start, double end)
{
    // Without a chart the list is unchanged, and its size is returned as in the main search.
    if (!chart) return events ? int(events->size()) : 0;
    return FindPlanetMoonEvents(ObserverState(*chart), moonKinds, moonSystems, geographic, events, limit, state,
                                fillOpenEnds, start, end);
}
