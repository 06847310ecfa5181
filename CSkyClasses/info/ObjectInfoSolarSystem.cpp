// Object information rows of the Sun, Moon, planets and their moons, asteroids, comets,
// spacecraft and Earth satellites.
#include "AngleFormats.h"
#include "Calendars.h"
#include "CEventSearchContext.h"
#include "CObjectInfo.h"
#include "CPlanet.h"
#include "CSatellite.h"
#include "CSkyDatabase.h"
#include "CSkyMechanics.h"
#include "EngineStrings.h"
#include "JovianMoonEvents.h"
#include "LunarTheory.h"
#include "ObjectInfoRows.h"
#include "ObserverState.h"
#include "Reductions.h"
#include "RiseSetSearch.h"
#include "RotationModels.h"
#include "SatelliteFlares.h"
#include "SkyConstants.h"
#include "SkyMath.h"
#include "SkyObjects.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// One buffer per slot, so text made for a slot lasts until the next call with that slot. The rows
// below use slot 0 throughout and format the text into the row's value straight away. Two numbers
// in a single format call would need different slots, 0 to 2.
char gDigitsObjectInfoSolarSystem[3][256];
const char* DigitsObjectInfoSolarSystem(int slot, int n, double x)
{
    return FormatSignificantDigits(gDigitsObjectInfoSolarSystem[slot], 256, n, x);
}

// The vector starts as INFINITY, so a position that getPosition leaves unset stays non-finite
// instead of being stack garbage. Both builders call computeObject on the object before they ask
// for this.
Vector3 DirectionOfObjectInfoSolarSystem(CSkyObject* object)
{
    double p[3] = {INFINITY, INFINITY, INFINITY};
    object->getPosition(p);
    return {p[0], p[1], p[2]};
}

// Days, hours, minutes and seconds of a period in days, rounded to the second.
struct Split {
    // Hours within the day, 0 to 23 for a positive period. Whole days are not kept here, so
    // callers print them with std::floor of the period.
    short hours, minutes;
    double seconds;
};
// Converts the period to hours and splits that as a sexagesimal number. For 1.5 days it splits
// 36.0 hours, and the remainder by 24 leaves 12h 00m 00s.
Split SplitDays(double days)
{
    Split s;
    char sign;
    DecimalToSexagesimal(days * 24.0, &s.hours, &s.minutes, &s.seconds, &sign);
    // The seconds are printed without decimals, so 59.7 would appear as 60. Adding half a second,
    // expressed in hours, and splitting again carries it over: 59.7 becomes 0.2 seconds of the
    // next minute.
    if (s.seconds > 59.5)
        DecimalToSexagesimal(days * 24.0 + 0.0001388888888888889, &s.hours, &s.minutes, &s.seconds, &sign);
    // Done after the possible second split, because the carry may push the hours up to a multiple
    // of 24.
    s.hours = static_cast<short>(s.hours % 24);
    return s;
}

// The period ladder: seconds below 10 days, minutes below 100 (or always with two steps), then
// days below 1000, then years.
void PeriodText(char* value, size_t size, double days, const char* separator, int steps)
{
    const Split s = SplitDays(days);
    // The order of the tests matters: a period below 10 days gets seconds whatever steps is. With
    // steps 4, 27.32 days gives "27.32 days" and 27d 07h 40m, 224.7 days gives only the decimal
    // days, and 4332.59 days gives 11.86 years. With steps 2 the last two would still be split
    // into days, hours and minutes.
    if (days < 10)
        LocalizedFormat(value, size, "%.2f days%s%.0fd %02hdh %02hdm %02.0fs", days, separator, std::floor(days),
                        s.hours, s.minutes, s.seconds);
    else if (days < 100 || steps <= 2)
        LocalizedFormat(value, size, "%.2f days%s%.0fd %02hdh %02hdm", days, separator, std::floor(days), s.hours,
                        s.minutes);
    else if (days < 1000)
        LocalizedFormat(value, size, "%.2f days", days);
    else
        LocalizedFormat(value, size, "%.2f years", days / 365.25);
}

// Writes a distance in AU and again in kilometres, with the caller's separator between them.
void AUText(char* value, size_t size, double au, const char* separator)
{
    // The limit is one million kilometres in AU. Below it plain kilometres stay readable, so
    // 0.00257 AU shows about 384 thousand km, while 1 AU shows 149.6 million km.
    if (au < 0.006684587153547039)
        LocalizedFormat(value, size, "%.6f AU%s%.0f km", au, separator, au * kKmPerAU);
    else
        LocalizedFormat(value, size, "%.6f AU%s%.1f million km", au, separator, au * kKmPerAU / 1e6);
}

// The last flares found, with the chart date, satellite and place they were found for.
struct FlareCache {
    // Describes the search that filled the fields below. It is replaced only after a new search
    // has run, so key, count and flares must be changed together. There is one entry, so asking
    // about another satellite displaces the last.
    SatelliteSearchKey key;
    // Zero is also a valid cached result: a search that found no flares is not repeated while the
    // key still holds.
    int count = 0;
    // The size must match the maximum of 7 passed to FindSatelliteFlares.
    SatelliteFlare flares[7];
} gFlareCache;

constexpr double kEventWindowDays = 730.484397562;  // two years ahead of the chart
constexpr double kEventResolution = 10.0 / kSecondsPerDay;  // ten seconds

// The first extremum of the separation of a pair between the chart's time and two years later,
// or false when there is none within the threshold.
bool FirstConjunction(CSkyMechanics* sky, CSkyObject* first, CSkyObject* second, bool maximize, bool fromCentre,
                      double threshold, ConjunctionResult* result)
{
    // The bodies come from database lookups, so a null one is treated as having no event and its
    // row is left out.
    if (!first || !second) return false;
    CSkyObject* pair[2] = {first, second};
    const double start = sky->julianDate();
    // At most one result is asked for, so a return of 1 means that result was filled. Callers test
    // this function before they read their ConjunctionResult.
    return FindConjunctions(sky, pair, 2, maximize, false, fromCentre, result, start, start + kEventWindowDays,
                            threshold, kEventResolution, 1) == 1;
}

// Angular radius (radians) of a body of the given diameter (km) at a distance in AU; 0 when unknown.
double AngularRadiusOfDiameter(double diameterKm, double distanceAU)
{
    // Kilometres of diameter become a radius in AU, the unit of the distance. A diameter of
    // 1,391,400 km gives about 0.00465 AU, which at 1 AU subtends about 0.27 degrees.
    const double r = diameterKm / 2.0 / kKmPerAU;
    // Written as !(r > 0) so that a NaN diameter is rejected along with zero and negative ones.
    // Requiring the distance to exceed the radius keeps the ratio below 1, inside the domain of
    // asin.
    if (!(r > 0) || !std::isfinite(distanceAU) || distanceAU <= r) return 0;
    return std::asin(r / distanceAU);
}

}  // namespace

// Writes headings and rows into the caller's array in display order and returns the row count.
// Level 0 is the full listing; higher levels drop events, motion, separations and the detailed
// orbital elements. Spacecraft with trajectories, the Sun and the shorter levels leave early, so a
// row added near the end does not reach them.
int CObjectInfo::buildSolarSystemInfo(CSkyObject* object, SkyObjectInfoString* array, int capacity, bool portrait,
                                      int level)
{
    CPlanet* body = AsPlanet(object);
    // A zero return means no rows were written, either because the object is not a solar system
    // body or because there is no array or sky to work with.
    if (!body || !array || !sky_) return 0;
    const int type = CSkyObject::getType(object);
    // In orbit mode a satellite is not handed over: it stays here and is listed like the other
    // bodies.
    if (type == kTypeSatellite && !settings_.orbitMode)
        return buildSatelliteInfo(object, array, capacity, portrait, level);
    Rows rows(array, capacity, portrait);
    const char* sep = rows.separator();
    const char* unknown = LocalizeEngineString("unknown");
    char value[kInfoValueSize], label[128];
    // Must come before the direction, magnitude, size and distance are read from the object.
    sky_->computeObject(object);
    const Vector3 direction = DirectionOfObjectInfoSolarSystem(object);
    const bool sun = IsSunObject(object);
    const bool moon = IsMoonObject(object);
    CSkyDatabase* database = sky_->database();
    // Stays null without a database or when the body names no primary. The orbital section treats
    // null like an orbit around the Sun.
    CPlanet* primary = database && body->getPrimary() != 0 ? database->getPrimaryBody(body) : nullptr;

    rows.heading("Basic Information");
    rows.add("Name", body->getNameText());
    // A moon's number carries its planet in the hundreds, so the remainder by 100 leaves the
    // moon's own number: 501 is shown as 1.
    const int number = type == kTypeMoon ? body->getNumber() % 100 : body->getNumber();
    if (number != 0 && !moon) {
        snprintf(value, sizeof value, "%d", number);
        rows.add("Number", value);
    }
    getObjectSummary(object, value, sizeof value, false, false, false);
    rows.add("Description", value);
    const double magnitude = body->getMagnitude();
    // A non-finite magnitude means different things by type: for a moon or satellite it is
    // reported as being in shadow, for other bodies as not known.
    if (std::isfinite(magnitude))
        LocalizedFormat(value, sizeof value, "%+.1f", magnitude);
    else
        SafeStrCopy(value, LocalizeEngineString(type == kTypeMoon || type == kTypeSatellite ? "Eclipsed" : "unknown"),
                    sizeof value);
    rows.add("Visual Magnitude", value);
    const double A = body->getAngularDiameter();
    if (std::isfinite(A)) {
        const double lit = body->getIlluminatedFraction() * 100.0;
        // The unit changes at one arcminute, so a disc of 0.5 arcmin is shown as 30.0 arcsec and
        // one of 31 arcmin stays in arcminutes. A non-finite diameter gives no row.
        if (A * kRadToArcmin <= 1.0)
            LocalizedFormat(value, sizeof value, "%.1f arcsec%s%.1f%% illuminated", A * kRadToArcsec, sep, lit);
        else
            LocalizedFormat(value, sizeof value, "%.1f arcmin%s%.1f%% illuminated", A * kRadToArcmin, sep, lit);
        rows.add("Apparent Size", value);
    }
    const double distance = body->getDistance();
    if (std::isfinite(distance)) {
        distanceText(value, sizeof value, distance, sep);
        rows.add("Distance", value);
    }

    // Orbit mode leaves out what depends on the observer's horizon or local circumstances:
    // visibility, events, twilight, phases, altitude and hour angle.
    if (!settings_.orbitMode) visibilityRows(object, rows);
    if (level == 0 && !settings_.orbitMode && database) {
        // Eclipses, oppositions, elongations and conjunctions within two years: label, the
        // event's time, the separation then and what it is measured from.
        auto eventRow = [&](const char* title, const ConjunctionResult& r, double separation, const char* suffix) {
            // Both texts start empty, so the row is still well formed if a formatter writes
            // nothing.
            char when[96] = "", angle[64] = "";
            sky_->formatDateAndTime(when, sizeof when, r.julianDate);
            sky_->formatAz(angle, sizeof angle, separation);
            snprintf(value, sizeof value, "%s%s%s%s", when, sep, angle, LocalizeEngineString(suffix));
            rows.add(title, value, r.julianDate);
        };
        CPlanet* dbSun = database->getSun();
        CPlanet* dbMoon = database->getMoon();
        // Shared by the searches below. It is read only after the search that filled it has
        // succeeded.
        ConjunctionResult r{};
        // A solar eclipse is a least separation of Moon and Sun within half a degree, roughly the
        // sum of their apparent radii. This search passes false for fromCentre, unlike the others
        // here, because whether the Moon covers the Sun depends on the observer's place.
        if (sun && FirstConjunction(sky_, dbMoon, dbSun, false, false, (0.5 * kDegToRad), &r))
            eventRow("Next Solar Eclipse", r, r.value, " from Moon");
        // The umbra lies opposite the Sun, so a lunar eclipse is a greatest separation of at least
        // 179 degrees. The distance from the umbra's centre is what remains to 180: a separation
        // of 179.4 degrees is shown as 0.6.
        if (moon && FirstConjunction(sky_, dbMoon, dbSun, true, true, (179.0 * kDegToRad), &r))
            eventRow("Next Lunar Eclipse", r, kPi - r.value, " from Umbra");
        // Limited to bodies that orbit the Sun directly and are seen from Earth, since opposition
        // and conjunction are defined by the angle between such a body and the Sun.
        if ((type == kTypePlanet || type == kTypeAsteroid) && !sun && !IsEarthObject(object) &&
            body->getPrimary() == 0) {
            constexpr double kFifteenDegrees = 15.0 * kDegToRad;
            // The greatest separation names the event. An outer body gets close to 180 degrees and
            // is at opposition; an inner one such as Venus turns back near 47 degrees, below the
            // 90 degree limit, and is at maximum elongation.
            if (FirstConjunction(sky_, object, dbSun, true, true, kFifteenDegrees, &r))
                eventRow(r.value > kPi / 2 ? "Opposition" : "Maximum Elongation", r, r.value, " from Sun");
            if (FirstConjunction(sky_, object, dbSun, false, true, kFifteenDegrees, &r)) {
                // The sum of the two apparent radii, the separation below which the discs overlap.
                // For Venus at 0.28 AU it is about 0.008 plus 0.27 degrees, so a separation of 0.2
                // degrees counts as a transit. A body of unknown size adds 0.
                const double radii = AngularRadiusOfDiameter(body->getDiameter(), r.firstDistance) +
                                     AngularRadiusOfDiameter(dbSun ? dbSun->getDiameter() : 0, r.secondDistance);
                // The distance is tested first: beyond 1 AU the body is on the far side of the Sun
                // and cannot transit, however small the separation.
                const char* title = r.firstDistance > 1.0 ? "Superior Conjunction"
                                    : r.value < radii     ? "Solar Transit"
                                                          : "Inferior Conjunction";
                eventRow(title, r, r.value, " from Sun");
            }
        }
    }
    if (type == kTypeSpacecraft) spacecraftEventRows(body, rows);
    if (sun && !settings_.orbitMode) {
        rows.heading("Dawn and Dusk");
        // Listed in the order they occur from morning to evening. Rising through an altitude below
        // the horizon is dawn and setting through it is dusk; the altitudes are in degrees.
        static const struct {
            const char* label;
            int kind;
            double altitude;
        } kTwilight[] = {{"Astronomic Dawn", kEventRise, -18}, {"Nautical Dawn", kEventRise, -12},
                         {"Civil Dawn", kEventRise, -6},       {"Civil Dusk", kEventSet, -6},
                         {"Nautical Dusk", kEventSet, -12},    {"Astronomic Dusk", kEventSet, -18}};
        RiseSetSearch search{ObserverState(*sky_)};
        for (const auto& t : kTwilight) {
            const double jd = search.find(object, t.kind, t.altitude * kDegToRad);
            // The Sun may not reach an altitude at high latitudes. At 60 degrees north in
            // midsummer it sinks to about -6.6 degrees, so the civil rows get times while the
            // nautical and astronomic ones read "none".
            if (std::isfinite(jd)) {
                // Emptied first, so that text from the previous row cannot carry over.
                value[0] = 0;
                sky_->formatDateTime(value, sizeof value, sky_->timeFormat(), jd);
                rows.add(t.label, value, jd);
            } else {
                rows.add(t.label, "none");
            }
        }
    }
    if (moon && !settings_.orbitMode) {
        rows.heading("Lunar Phases");
        const double jd = sky_->julianDate();
        char age[64];
        LocalizedFormat(age, sizeof age, "%.2f days old", GetMoonAge(jd));
        snprintf(value, sizeof value, "%s%s%s", GetMoonPhaseName(jd), sep, age);
        rows.add("Current Phase", value);
        static const char* const kPhases[4] = {"Next New Moon", "Next First Quarter", "Next Full Moon",
                                               "Next Last Quarter"};
        // The phase number is also the index into kPhases, so the labels must stay in the order
        // new, first quarter, full, last quarter.
        for (int phase = 0; phase < 4; phase++) {
            double t = MoonPhaseTime(phase, jd);
            // The phase time is in dynamical time while the chart's formatters take universal
            // time. DeltaT is in seconds, so it is divided by the seconds in a day; 69 seconds
            // moves the date by about 0.0008 days.
            t -= DeltaT(0, t) / 86400.0;
            char date[64] = "", time[64] = "";
            sky_->formatDateTime(date, sizeof date, sky_->dateFormat(), t);
            sky_->formatDateTime(time, sizeof time, sky_->timeFormat(), t);
            LocalizedFormat(value, sizeof value, "%s%s%s", date, sep, time);
            rows.add(kPhases[phase], value, t);
        }
    }

    if (level == 0 && !settings_.orbitMode && type == kTypePlanet && body->getNumber() == 5) {
        // The moons' phenomena and the Red Spot's transits of the next day (kinds 1, 2, 4, 8, 16
        // with their ends).
        JovianEvent events[16];
        const float override = sky_->jupiterGRSLongitudeOverride();
        // An override is given in degrees and passed on in radians; -1.0 stands for no override.
        const double grs = override == CSkyMechanics::kNoGRSLongitudeOverride ? -1.0 : override * kDegToRad;
        const double start = sky_->julianDate();
        // The mask 159 is 1 + 2 + 4 + 8 + 16 for the kinds plus 128 for their ends. At most 16
        // events are asked for, the size of the array.
        const int n = FindJovianMoonEvents(159, events, 16, start, start + 1.0, grs);
        rows.heading("Upcoming Events");
        static const char* const kBodies[5] = {"Red Spot ", "Io ", "Europa ", "Ganymede ", "Callisto "};
        for (int i = 0; i < n; i++) {
            const JovianEvent& e = events[i];
            // Index 0 is the Red Spot and 1 to 4 are the moons outward from Jupiter. Values
            // outside that range are labelled as several moons together.
            const char* who = e.moon >= 0 && e.moon <= 4 ? kBodies[e.moon] : "Multiple Moon ";
            // Drops the end flag so that the start and end of an event share a name. Moon 1 with
            // kind 130 is 128 + 2 and reads "Io Occultation Ends".
            const uint32_t kind = e.kind & 31u;
            const char* what = kind == 1   ? "Eclipse "
                               : kind == 2 ? "Occultation "
                               : kind == 4 ? "Transit "
                               : kind == 8 ? "Shadow Transit "
                                           : "";
            // Kind 16 is a single moment with no beginning or end, so its middle part is empty and
            // the label reads "Red Spot Transits".
            const char* phase = kind == 16 ? "Transits" : (e.kind & 128u) ? "Ends" : "Begins";
            snprintf(label, sizeof label, "%s%s%s", LocalizeEngineString(who), LocalizeEngineString(what),
                     LocalizeEngineString(phase));
            char date[64] = "", time[64] = "";
            sky_->formatDateTime(date, sizeof date, sky_->dateFormat(), e.julianDate);
            sky_->formatDateTime(time, sizeof time, sky_->timeFormat(), e.julianDate);
            snprintf(value, sizeof value, "%s\n%s", date, time);
            rows.add(label, value, e.julianDate);
        }
    }

    rows.heading("Celestial Coordinates");
    if (!settings_.orbitMode) horizonRows(&direction, rows, "Altitude");
    equatorialRows(&direction, rows, level == 0);
    if (level == 0 && !settings_.orbitMode) hourAngleRow(&direction, rows);
    if (level == 0) eclipticGalacticRows(&direction, rows);
    if (level == 0) {
        // Rates of the body seen from the observer, in the equator of the epoch.
        ApparentMotion m;
        // When the motion cannot be worked out, the heading is left out together with its rows.
        if (apparentMotion(object, &m)) {
            const double year = JulianDateToYear(sky_->epochInUse());
            rows.heading("Apparent Motion");
            LocalizedFormat(label, sizeof label, "R.A. (%.1f)", year);
            // Radians per day become arcseconds and then seconds of time, 15 arcseconds to one
            // second. A rate of 0.0172 radians per day shows as about 236.5 s/day.
            LocalizedFormat(value, sizeof value, "%+.4f s/day", m.dra * kRadToArcsec / 15.0);
            rows.addRaw(label, value);
            LocalizedFormat(label, sizeof label, "Dec. (%.1f)", year);
            LocalizedFormat(value, sizeof value, "%+.3f \"/day", m.ddec * kRadToArcsec);
            rows.addRaw(label, value);
            // Circles of declination shrink towards the poles, so the change in right ascension is
            // scaled by the cosine to get true motion on the sky. At declination 60 degrees it
            // counts half.
            const double east = m.dra * std::cos(m.dec);
            LocalizedFormat(label, sizeof label, "Total (%.1f)", year);
            // The angle after the @ runs from north through east: motion due north gives 0 degrees
            // and due east 90.
            LocalizedFormat(value, sizeof value, "%.3f \"/day @ %.1f°", std::hypot(east, m.ddec) * kRadToArcsec,
                            Atan2Positive(east, m.ddec) / kDegToRad);
            rows.addRaw(label, value);
            if (!settings_.orbitMode) {
                LocalizedFormat(value, sizeof value, "%+.3f \"/sec", m.daz * kRadToArcsec / 86400.0);
                rows.add("Azimuth", value);
                LocalizedFormat(value, sizeof value, "%+.3f \"/sec", m.dalt * kRadToArcsec / 86400.0);
                rows.add("Altitude", value);
            }
            // The factor is the kilometres in one AU divided by 86400, turning AU per day into
            // km/sec: 0.01 AU per day is about 17.315.
            LocalizedFormat(value, sizeof value, "%+.3f km/sec", m.dr * 1731.4568287037036);
            rows.add("Radial Velocity", value);
        }
        separationRows(object, rows);
    }
    if (level == 0 && (type == kTypePlanet || type == kTypeMoon)) {
        // The disc as seen now: the rotation at the date the light left the body.
        double when = sky_->dynamicalJulianDate();
        // Light needs about 42 minutes for 5 AU, in which Jupiter turns by some 25 degrees, so
        // without this step the central longitude would be visibly off. A non-finite distance is
        // skipped to keep the date usable.
        if (sky_->lightTimeOn() && std::isfinite(distance)) when -= distance * kLightDaysPerAU;
        double poleRA = 0, poleDec = 0, w = 0, rate = 0;
        sky_->planetRotation(body->getNumber(), &poleRA, &poleDec, &w, &rate, when);
        Vector3 p, v;
        sky_->objectHeliocentricPosition(object, &p, &v, sky_->dynamicalJulianDate());
        rows.heading("Physical Ephemeris");
        double lon, lat, pa;
        // Body number 0 gets neither the subsolar point nor the bright limb, which both need a
        // direction between the body and the Sun.
        if (body->getNumber() != 0) {
            // Normalized on a copy, because the full-length position in p is still needed for the
            // observer's line of sight below.
            Vector3 fromSun = p;
            VectorNormalize(&fromSun);
            PlanetographicLonLat(&fromSun, &lon, &lat, &pa, poleRA, poleDec, w);
            rows.addNumber("Subsolar Longitude", "%.1f°", lon / kDegToRad);
            rows.addNumber("Subsolar Latitude", "%.1f°", lat / kDegToRad);
        }
        Vector3 fromObserver;
        VectorSubtract(&p, &sky_->observerPosition(), &fromObserver);
        VectorNormalize(&fromObserver);
        // Same calculation as for the subsolar point, with the line of sight from the observer. It
        // overwrites lon, lat and pa, so the subsolar rows have to be added before it, and the
        // pole angle shown is the one seen by the observer.
        PlanetographicLonLat(&fromObserver, &lon, &lat, &pa, poleRA, poleDec, w);
        rows.addNumber("Central Longitude", "%.1f°", lon / kDegToRad);
        rows.addNumber("Central Latitude", "%+.1f°", lat / kDegToRad);
        rows.addNumber("North Pole PA", "%.1f°", NormalizeAngle2Pi(pa) / kDegToRad);
        if (body->getNumber() != 0) {
            // The Sun's direction seen from the body's place in the sky.
            Vector3 sunDirection = sky_->observerPosition(), here = direction;
            VectorScale(&sunDirection, -1.0);
            VectorNormalize(&sunDirection);
            sky_->convertVector(kCoordFundamental, kCoordEquatorial, &sunDirection, &sunDirection);
            sky_->convertVector(kCoordFundamental, kCoordEquatorial, &here, &here);
            rows.addNumber("Bright Limb PA", "%.1f°",
                           NormalizeAngle2Pi(PositionAngle(&here, &sunDirection)) / kDegToRad);
        }
    }
    // Such a spacecraft ends here, without the physical and orbital sections.
    if (type == kTypeSpacecraft && body->getTrajectoryCount() > 0) return rows.count();

    rows.heading("Physical Parameters");
    const double D = body->getDiameter();
    // Zero counts as unknown as well as a non-finite value. Density and gravity divide by powers
    // of the radius, so they need this test along with the one for mass.
    const bool knownD = std::isfinite(D) && D != 0;
    if (knownD)
        LocalizedFormat(value, sizeof value, "%.0f km%s%s Earths", D, sep,
                        DigitsObjectInfoSolarSystem(0, 3, D / 2 / kEarthRadiusKm));
    else
        SafeStrCopy(value, unknown, sizeof value);
    rows.add("Diameter", value);
    const double mass = body->getMass();
    const bool knownMass = std::isfinite(mass) && mass != 0;
    if (knownMass)
        LocalizedFormat(value, sizeof value, "%s Earths", DigitsObjectInfoSolarSystem(0, 3, mass));
    else
        SafeStrCopy(value, unknown, sizeof value);
    rows.add("Mass", value);
    const double r = D / 2 / kEarthRadiusKm;
    // Mass and radius are in Earth units, so the Earth's mean density of 5.5153 scales by mass
    // over radius cubed. Jupiter with 317.8 Earth masses and 11.21 Earth radii comes to about 1.24
    // g/cc, and by mass over radius squared to a gravity of 2.5 G.
    if (knownD && knownMass)
        LocalizedFormat(value, sizeof value, "%.2f g/cc (water=1)", mass * 5.5153 / (r * r * r));
    else
        SafeStrCopy(value, unknown, sizeof value);
    rows.add("Density", value);
    if (knownD && knownMass)
        LocalizedFormat(value, sizeof value, "%s G", DigitsObjectInfoSolarSystem(0, 2, mass / (r * r)));
    else
        SafeStrCopy(value, unknown, sizeof value);
    rows.add("Gravity", value);
    if (type == kTypePlanet || type == kTypeMoon) {
        double poleRA = 0, poleDec = 0, w = 0, rate = 0;
        sky_->planetRotation(body->getNumber(), &poleRA, &poleDec, &w, &rate, sky_->dynamicalJulianDate());
        // The rate is in radians per day and negative for a body that spins backwards, hence the
        // absolute value. A zero rate divides to infinity and falls through to "unknown".
        const double period = std::fabs(2 * kPi / rate);
        if (std::isfinite(period) && rate != 0)
            PeriodText(value, sizeof value, period, sep, 2);
        else
            SafeStrCopy(value, unknown, sizeof value);
        rows.add("Rotation Period", value);
    }
    if (sun) return rows.count();

    rows.heading("Orbital Parameters");
    if (level == 0) {
        value[0] = 0;
        sky_->formatUTDateTime(value, sizeof value, sky_->dateFormat(), body->getEpoch());
        rows.add("Orbit Epoch", value);
        // A perihelion belongs to an orbit around the Sun, so moons of planets get no such row.
        if (!primary || IsSunObject(primary)) {
            double perihelion = INFINITY;
            if (type == kTypePlanet) {
                // The closest approach to the Sun from half a period back to a period ahead.
                const double period = BodyOrbitalPeriod(body);
                // Pairing the planet with the Sun lets the conjunction search find the least
                // distance between them. The INFINITY threshold keeps it from excluding a
                // distance, and the date found may lie up to half a period before the chart's.
                CSkyObject* pair[2] = {object, database ? database->getSun() : nullptr};
                ConjunctionResult r{};
                const double jd = sky_->julianDate();
                if (pair[1] && std::isfinite(period) &&
                    FindConjunctions(sky_, pair, 2, false, true, true, &r, jd - period / 2, jd + period, INFINITY,
                                     kEventResolution, 1) == 1)
                    perihelion = r.julianDate;
            } else {
                // Other bodies take the date from their own orbit instead of a search.
                perihelion = body->getNearestPerihelionTime(sky_->dynamicalJulianDate());
            }
            if (std::isfinite(perihelion)) {
                value[0] = 0;
                sky_->formatUTDateTime(value, sizeof value, sky_->dateFormat(), perihelion);
                rows.add("Perihelion Date", value, perihelion);
            }
        }
    }
    const double period = body->getOrbitalPeriod();
    // An open orbit has no finite period and is shown as infinite.
    if (std::isfinite(period))
        PeriodText(value, sizeof value, period, sep, 4);
    else
        SafeStrCopy(value, LocalizeEngineString("infinite"), sizeof value);
    rows.add("Orbital Period", value);
    const double e = body->getEccentricity(), a = body->getSemiMajorAxis(), q = body->getPerihelionDistance();
    const char* primaryName = primary ? primary->getNameText() : nullptr;
    // Writes the shared label for the addRaw call that follows. The named text holds a %s for the
    // primary's name; the plain one is used when there is no primary.
    auto fromPrimary = [&](const char* named, const char* plain) {
        if (primaryName)
            LocalizedFormat(label, sizeof label, named, primaryName);
        else
            SafeStrCopy(label, LocalizeEngineString(plain), sizeof label);
    };
    // With an eccentricity of 1 or more the orbit is not closed, and a semimajor axis would not be
    // an average distance.
    if (e < 1) {
        AUText(value, sizeof value, a, sep);
        if (level == 0)
            SafeStrCopy(label, LocalizeEngineString("Semimajor Axis"), sizeof label);
        else
            fromPrimary("Average Distance from %s", "Average Distance from Primary");
        rows.addRaw(label, value);
    }
    if (level >= 1) {
        // On a very elongated orbit the average distance says little about how near the body
        // comes, so the shorter levels add the closest distance above 0.99.
        if (e > 0.99) {
            AUText(value, sizeof value, q, sep);
            fromPrimary("Closest Distance from %s", "Closest Distance from Primary");
            rows.addRaw(label, value);
        }
        return rows.count();
    }
    AUText(value, sizeof value, q, sep);
    rows.add("Periapse", value);
    rows.addNumber("Eccentricity", "%.6f", e);
    rows.addNumber("Inclination", "%.6f°", body->getInclination() / kDegToRad);
    rows.addNumber("Arg. of Periapse", "%.6f°", body->getPerihelionArgument() / kDegToRad);
    rows.addNumber("Lon. of Asc. Node", "%.6f°", body->getAscendingNode() / kDegToRad);
    return rows.count();
}

// The satellite counterpart of buildSolarSystemInfo, which calls it outside orbit mode. It gives
// distances in kilometres and adds the ground position, radio frequencies, flares and passes.
int CObjectInfo::buildSatelliteInfo(CSkyObject* object, SkyObjectInfoString* array, int capacity, bool portrait,
                                    int level)
{
    CSatellite* satellite = AsSatellite(object);
    if (!satellite || !array || !sky_) return 0;
    Rows rows(array, capacity, portrait);
    const char* sep = rows.separator();
    char value[kInfoValueSize], text[64];
    sky_->computeObject(object);
    const Vector3 direction = DirectionOfObjectInfoSolarSystem(object);

    rows.heading("Basic Information");
    rows.add("Name", satellite->getNameText());
    if (satellite->getNumber() != 0) {
        snprintf(value, sizeof value, "%d", satellite->getNumber());
        rows.add("Number", value);
    }
    const char* designation = satellite->getDesignation();
    if (designation && *designation) rows.add("Designation", designation);
    getObjectSummary(object, value, sizeof value, false, false, false);
    rows.add("Description", value);
    // A satellite without a finite magnitude is taken to be in the Earth's shadow.
    if (std::isfinite(satellite->getMagnitude()))
        LocalizedFormat(value, sizeof value, "%+.1f", satellite->getMagnitude());
    else
        SafeStrCopy(value, LocalizeEngineString("Eclipsed"), sizeof value);
    rows.add("Visual Magnitude", value);
    LocalizedFormat(value, sizeof value, "%.0f km", satellite->getDistance() * kKmPerAU);
    rows.add("Distance", value);

    rows.heading("Position and Velocity");
    Vector3 position, velocity, fixed;
    sky_->satelliteState(satellite, &position, &velocity, sky_->dynamicalJulianDate());
    // Longitude and latitude are tied to the turning Earth, so the position must be in the
    // Earth-fixed frame before the geodetic conversion.
    sky_->convertVector(kCoordFundamental, kCoordEarthFixed, &position, &fixed);
    double lon, lat, height;
    // The last two arguments are the Earth's equatorial radius and flattening. The radius is in AU
    // like the coordinates, so the height comes out in AU and is converted to kilometres below.
    CartesianToGeodetic(&lon, &lat, &height, fixed.x, fixed.y, fixed.z, 4.2635232707524516e-5, 0.0033528131778969143);
    sky_->formatLon(value, sizeof value, lon);
    rows.add("Longitude", value);
    sky_->formatLat(value, sizeof value, lat);
    rows.add("Latitude", value);
    LocalizedFormat(value, sizeof value, "%.0f km", height * kKmPerAU);
    rows.add("Altitude", value);
    // The velocity is in AU per day; 0.00443 AU per day gives about 7.67 km/sec.
    LocalizedFormat(value, sizeof value, "%.3f km/sec", VectorLength(&velocity) * kKmPerAU / 86400.0);
    rows.add("Velocity", value);

    rows.heading("Celestial Coordinates");
    horizonRows(&direction, rows, "Elevation");
    equatorialRows(&direction, rows, level == 1);
    if (level == 0) satelliteMotionRows(object, rows);
    if (level == 0) separationRows(object, rows);

    rows.heading("Orbital Parameters");
    char date[64] = "", time[64] = "";
    sky_->formatUTDateTime(date, sizeof date, sky_->dateFormat(), satellite->getEpoch());
    sky_->formatUTDateTime(time, sizeof time, sky_->timeFormat(), satellite->getEpoch());
    snprintf(value, sizeof value, "%s%s%s GMT", date, sep, time);
    rows.add("Orbit Epoch", value);
    const double P = satellite->getOrbitalPeriod();
    const Split s = SplitDays(P);
    // The split holds hours below 24, so from one day up the whole days must be printed too. A
    // period of 0.0645 days is shown as 01h 32m 53s.
    if (P >= 1)
        LocalizedFormat(value, sizeof value, "%.0fd %02hdh %02hdm %02.0fs", std::floor(P), s.hours, s.minutes,
                        s.seconds);
    else
        LocalizedFormat(value, sizeof value, "%02hdh %02hdm %02.0fs", s.hours, s.minutes, s.seconds);
    rows.add("Orbital Period", value);
    LocalizedFormat(value, sizeof value, "%.0f km", satellite->getSemiMajorAxis() * kKmPerAU);
    rows.add("Semimajor Axis", value);
    // The perihelion and aphelion distances are counted from the Earth's centre, so the Earth's
    // radius is subtracted to give heights: about 6778 km becomes 400 km.
    LocalizedFormat(value, sizeof value, "%.0f km",
                    satellite->getPerihelionDistance() * kKmPerAU - kWGS72EarthRadiusKm);
    rows.add("Perigee", value);
    LocalizedFormat(value, sizeof value, "%.0f km", satellite->getAphelionDistance() * kKmPerAU - kWGS72EarthRadiusKm);
    rows.add("Apogee", value);
    LocalizedFormat(value, sizeof value, "%.6f", satellite->getEccentricity());
    rows.add("Eccentricity", value);
    LocalizedFormat(value, sizeof value, "%.6f°", satellite->getInclination() / kDegToRad);
    rows.add("Inclination", value);
    radioFrequencyRows(satellite, rows);

    // Flares are searched for only in satellites of this category.
    if (satellite->hasCategory(25)) {
        const double jd = sky_->julianDate();
        // The flares depend on the chart's time, the satellite and the observer's place, so a
        // change in these decides whether the cached list can still serve.
        const SatelliteSearchKey asked{jd, satellite->getNumber(), sky_->longitude(), sky_->latitude()};
        if (!gFlareCache.key.holds(asked)) {
            SatelliteElements elements;
            satellite->getElements(&elements);
            // Looks for up to 7 flares in the 7 days after the chart's time.
            gFlareCache.count =
                FindSatelliteFlares(&elements, 7, gFlareCache.flares, sky_->longitude(), sky_->latitude(),
                                    -(6.0 * kDegToRad), (6.0 * kDegToRad), 0.0, jd, jd + 7);
            gFlareCache.key = asked;
        }
        // Each flare takes a heading and several rows, so the loop also stops once the caller's
        // array is full.
        for (int i = 0; i < gFlareCache.count && !rows.full(); i++) {
            const SatelliteFlare& flare = gFlareCache.flares[i];
            rows.heading("Iridium Flare");
            value[0] = 0;
            sky_->formatDateTime(value, sizeof value, sky_->dateFormat(), flare.julianDate);
            rows.add("Date", value, flare.julianDate);
            value[0] = 0;
            sky_->formatDateTime(value, sizeof value, sky_->timeFormat(), flare.julianDate);
            rows.add("Time", value, flare.julianDate);
            LocalizedFormat(value, sizeof value, "%+.1f", flare.magnitude);
            rows.add("Visual Magnitude", value);
            LocalizedFormat(value, sizeof value, "%.1f°", flare.reflectionAngle / kDegToRad);
            rows.add("Reflection Angle", value);
            // The flare's range is in Earth radii, unlike the satellite's own distance above,
            // which is in AU.
            LocalizedFormat(value, sizeof value, "%.0f km", flare.range * kEarthRadiusKm);
            rows.add("Distance", value);
            sky_->formatAz(text, sizeof text, flare.azimuth);
            rows.add("Azimuth", text);
            sky_->formatAlt(text, sizeof text, flare.elevation);
            rows.add("Elevation", text);
        }
    }
    satellitePassRows(object, rows, level);
    return rows.count();
}
