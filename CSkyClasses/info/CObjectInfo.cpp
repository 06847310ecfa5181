// Object labels, summaries and rise and set times, the rows every builder shares, and the
// builders of stars, deep-sky objects, constellations, meteor showers and surface features.
#include "CObjectInfo.h"

#include "AngleFormats.h"
#include "Calendars.h"
#include "CatalogNumbers.h"
#include "CBinaryStar.h"
#include "CConstellation.h"
#include "CDeepSkyObject.h"
#include "CDoubleStar.h"
#include "CMeteorShower.h"
#include "Constellations.h"
#include "CPlanet.h"
#include "CPlanetFeature.h"
#include "CSkyDatabase.h"
#include "CSkyMechanics.h"
#include "CStar.h"
#include "CVariableStar.h"
#include "EngineBridge.h"
#include "EngineStrings.h"
#include "LowPrecision.h"
#include "MKClassification.h"
#include "ObjectInfoRows.h"
#include "ObserverState.h"
#include "Photometry.h"
#include "Reductions.h"
#include "RiseSetSearch.h"
#include "SkyConstants.h"
#include "SkyMath.h"
#include "SkyObjects.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// Both constants are radians per unit: dividing an angle in radians by one gives degrees or
// arcseconds, and multiplying goes the other way. The rows below lean on this for their unit
// changes.
constexpr double kDegree = kDegToRad;
constexpr double kArcsecond = kArcsecToRad;
constexpr double kLightYearsPerParsec = 3.261563761906712;

// Three result buffers, so that up to three significant-digit numbers can stand in one format.
char gDigits[3][256];
// The text stands in the chosen slot until the next call with the same slot, so numbers that share
// one format call need different slots. The temperature row uses 0, 1 and 2 at once; a fourth
// number would need another buffer.
const char* Digits(int slot, int n, double x) { return FormatSignificantDigits(gDigits[slot], 256, n, x); }

// Frees a non-resident object when it goes out of scope.
struct Loaded {
    // The database lookup fills both members. The defaults describe an empty holder that owns
    // nothing, so a failed lookup leaves nothing to free.
    CSkyObject* object = nullptr;
    bool resident = true;
    // A resident object belongs to the database and must outlive this holder; a non-resident one
    // was made for the caller and is deleted here. Pointers into such an object, its names for
    // instance, must not be used after the scope ends.
    ~Loaded()
    {
        if (!resident) delete object;
    }
};

// Infinity and not-a-number both count as "no position"; the callers use this test to decide
// whether an object still has to be computed or a row has to be left out.
bool Finite(const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// The array starts out infinite, so an object that writes no position yields a vector that fails
// Finite instead of one holding stray values.
Vector3 DirectionOf(CSkyObject* object)
{
    double p[3] = {INFINITY, INFINITY, INFINITY};
    object->getPosition(p);
    return {p[0], p[1], p[2]};
}

const char* ColorWord(double bv)
{
    if (bv < -0.2) return ", blue";
    if (bv < 0.0) return ", blue-white";
    if (bv < 0.2) return ", white";
    if (bv < 0.5) return ", yellow-white";
    if (bv < 0.8) return ", yellow";
    if (bv < 1.0) return ", yellow-orange";
    if (bv < 1.5) return ", orange";
    if (bv < 2.0) return ", orange-red";
    return ", red";
}

// Finds the luminosity class by substring, which makes the order of the tests essential: "III"
// contains "II" and "I", and "IV" contains both "I" and "V". Testing "I" first would call every
// giant a supergiant.
const char* LuminosityWord(const char* spectrum)
{
    char head[64];
    SafeStrCopy(head, spectrum, sizeof head);
    // A composite spectrum is judged by its first part: "G8III+A5V" is cut to "G8III" and reads as
    // a giant. Without the cut, a class behind the plus sign could decide the word.
    head[strcspn(head, "+")] = 0;
    if (strstr(head, "III")) return ", giant";
    if (strstr(head, "II")) return ", bright giant";
    if (strstr(head, "IV")) return ", subgiant";
    if (strstr(head, "I")) return ", supergiant";
    if (strstr(head, "V")) return ", main-sequence";
    return "";
}

// An unknown class gives an empty string rather than null, because the caller looks at the first
// character without a null test.
const char* VariabilityPhrase(int k)
{
    const VariabilityClass* c = FindVariabilityClass(k);
    return c ? c->phrase : "";
}

// "%+.2f and %+.2f", "%+.2f" or "unknown" for a pair of magnitudes.
void MagnitudePair(char* value, size_t size, double primary, double companion, const char* format1, const char* format2)
{
    // The primary decides first: without its magnitude the pair reads "unknown" even when the
    // companion's is known. An infinite companion selects the format for one number, which is how
    // single stars pass through here.
    if (!std::isfinite(primary))
        SafeStrCopy(value, LocalizeEngineString("unknown"), size);
    else if (std::isfinite(companion))
        LocalizedFormat(value, size, format2, primary, companion);
    else
        LocalizedFormat(value, size, format1, primary);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Labels, rise and set, summaries.

void CObjectInfo::getObjectLabel(CSkyObject* object, char* buffer, size_t size, int designationFlag) const
{
    FormatObjectLabel(object, buffer, size, designationFlag, settings_.showStarProperNames,
                      settings_.showDeepSkyProperNames, settings_.showConstellationAbbreviations);
}

// The horizon in the settings is an apparent altitude, while the search is given a geometric one.
// With refraction on, the limit is therefore lowered by the refraction at that altitude, roughly
// half a degree for a horizon at zero.
double CObjectInfo::geometricHorizon() const
{
    const double h = settings_.horizonAltitude;
    return sky_->refractionOn() ? h - Refraction(0, h, 1010.0, 10.0) : h;
}

// Runs one search from the sky's present state. Infinity means that there is no such event or that
// the arguments were missing.
double CObjectInfo::getRiseSetTime(CSkyObject* object, int event)
{
    if (!object || !sky_) return INFINITY;
    RiseSetSearch search{ObserverState(*sky_)};
    const double t = getRiseSetTime(search, object, event);
    // The search works with the object at other times, so it is computed again for the sky's own
    // time before the caller goes on to read its position.
    sky_->computeObject(object);
    return t;
}

double CObjectInfo::getRiseSetTime(RiseSetSearch& search, CSkyObject* object, int event)
{
    if (!object || !sky_) return INFINITY;
    // Seen from the ground the Earth neither rises nor sets; the question makes sense only in
    // orbit mode.
    if (!settings_.orbitMode && IsEarthObject(object)) return INFINITY;
    double h = geometricHorizon();
    // Rising and setting are meant for the upper limb, so the limit drops by half the apparent
    // diameter. For the Sun on a horizon at zero, about 34 arcminutes of refraction and 16 of
    // radius put its centre near 50 arcminutes below. Objects that are not solar system bodies
    // keep the plain limit.
    if (CPlanet* body = AsPlanet(object)) {
        const double diameter = body->getAngularDiameter();
        if (std::isfinite(diameter)) h -= diameter / 2.0;
    }
    if (!settings_.riseSetForNight) return search.find(object, event, h);
    // In night mode the search starts at the beginning of the current observing day, not at the
    // present moment, so an event that has already passed this night is still reported.
    const double start = nightStart(search.observer());
    // The day from a sunrise may end a little before the next one: the Sun's rising is sought
    // from the evening on.
    if (event == kEventRise && IsSunObject(object)) return search.find(object, event, h, start + 0.5);
    return search.find(object, event, h, start);
}

// Gives the start of the observing day as a Julian date: the sunrise found around the observer's
// time if that has already happened, otherwise the last civil noon. The noon also serves places
// and seasons without a sunrise, where the search result is not finite.
double CObjectInfo::nightStart(const ObserverState& observer)
{
    // The Sun's upper limb at the horizon with the standard refraction.
    constexpr double kSunrise = -50.0 / 60.0 * kDegToRad;
    const double t = observer.julianDate();
    const double sunrise = SunRiseSetAround(observer, nullptr, nullptr, nullptr, kSunrise);
    if (std::isfinite(sunrise) && sunrise <= t) return sunrise;
    // A noon stated as a Julian date may come out a hair before the whole day: a tenth of a second
    // counts as noon.
    const double zone = observer.civilOffset();
    // Julian dates change at noon, so rounding down the zone-shifted date finds local noon and
    // taking the zone off returns to universal time. With t = 2451545.30 and a zone of -0.25 day,
    // 2451545.05 rounds down to 2451545, and the result is 2451545.25, which is 18:00 UT or noon
    // six hours west.
    return std::floor(t + zone + 1e-6) - zone;
}

// Returns the apparent altitude in radians, with refraction added when it is switched on. That
// makes it directly comparable with the horizon altitude of the settings, and not with
// geometricHorizon, from which refraction has been removed.
double CObjectInfo::horizonAltitudeOf(const Vector3* direction) const
{
    Vector3 h;
    sky_->convertVector(kCoordFundamental, kCoordHorizon, direction, &h);
    double az, alt, r;
    CartesianToSpherical(&h, &az, &alt, &r);
    if (sky_->refractionOn()) alt += Refraction(1, alt, 1010.0, 10.0);
    return alt;
}

// Fills the place and the rates as seen by the moving observer: the observer's position and
// velocity are subtracted from the object's before anything is turned into angles. Lengths are in
// AU and times in days, so the angular rates are radians per day.
bool CObjectInfo::apparentMotion(CSkyObject* object, ApparentMotion* m)
{
    // The observer's velocity is kept in units of the speed of light (173.14463348442058 AU a day).
    Vector3 p, v, position, velocity;
    sky_->objectHeliocentricPosition(object, &p, &v, sky_->dynamicalJulianDate());
    Vector3 observerVelocity = sky_->observerVelocity();
    VectorScale(&observerVelocity, 173.14463348442058);
    VectorSubtract(&p, &sky_->observerPosition(), &position);
    VectorSubtract(&v, &observerVelocity, &velocity);
    // Leaves before the first write, so on false the caller's record is unchanged and must not be
    // read as a result.
    if (!Finite(position) || !Finite(velocity)) return false;
    Vector3 pe, ve, hp, hv;
    sky_->convertVector(kCoordFundamental, kCoordEquatorial, &position, &pe);
    sky_->convertVector(kCoordFundamental, kCoordEquatorial, &velocity, &ve);
    double r, az, alt, rr, drr;
    CartesianStateToSphericalVec(&pe, &ve, &m->ra, &m->dec, &r, &m->dra, &m->ddec, &m->dr);
    // The horizon rates take position and velocity together, because the horizon frame turns with
    // the Earth and even a body at rest moves in it. Azimuth, altitude and distance from this step
    // are dropped; only the two rates go to the caller.
    sky_->horizonPositionAndVelocity(&position, &velocity, &hp, &hv);
    CartesianStateToSphericalVec(&hp, &hv, &az, &alt, &rr, &m->daz, &m->dalt, &drr);
    return true;
}

bool CObjectInfo::spacecraftHasOrbit(CSkyObject* object) const
{
    // The check is a callback in the settings. When none is set, every spacecraft counts as having
    // no orbit, and the summary then reports its position as unavailable.
    return settings_.spacecraftHasOrbit ? settings_.spacecraftHasOrbit(object) : false;
}

// Writes the one-line description, optionally with a magnitude in front and a rise and set line
// behind. The result tells whether the object stands at or above the horizon; 0 also stands for
// missing arguments, and orbit mode gives 1.
int CObjectInfo::getObjectSummary(CSkyObject* object, char* buffer, size_t size, bool magnitudePrefix,
                                  bool abbreviation, bool riseSetLine)
{
    if (!object || !buffer || size == 0 || !sky_) return 0;
    const int type = CSkyObject::getType(object);
    char typeName[64];
    SafeStrCopy(typeName, GetObjectTypeName(type), sizeof typeName);
    Vector3 direction = DirectionOf(object);
    // An object that has no position yet is computed here, and the direction must then be read
    // again because the earlier copy is stale.
    if (settings_.recompute || !Finite(direction)) {
        sky_->computeObject(object);
        direction = DirectionOf(object);
    }
    buffer[0] = 0;
    char piece[256];
    const bool solar = IsSolarSystemType(type);
    if (magnitudePrefix && (IsStarLikeType(type) || solar)) {
        // A body in shadow gets the word "Eclipsed" in place of its magnitude. Without an eclipse,
        // a magnitude that is not finite leaves the prefix out altogether.
        if (solar && sky_->shadowFraction(object) != 0.0) {
            SafeStrCat(buffer, LocalizeEngineString("Eclipsed "), size);
        } else if (std::isfinite(object->getMagnitude())) {
            LocalizedFormat(piece, sizeof piece, "Mag %.1f ", object->getMagnitude());
            SafeStrCat(buffer, piece, size);
        }
    }
    char constellation[64] = "";
    if (type != kTypeConstellation && Finite(direction)) {
        // Constellation numbers count from 1. The database entry is preferred because it supplies
        // a localised name; failing that, the built-in tables are used, which count from 0, so
        // number 5 reads entry 4. A number of 0 or less leaves the name empty.
        const int number = GetConstellationAtPosition(&direction);
        CConstellation* figure = sky_->database() ? sky_->database()->findConstellationByNumber(number) : nullptr;
        if (figure)
            SafeStrCopy(constellation, abbreviation ? figure->getAbbreviation() : figure->getLocalizedName(),
                        sizeof constellation);
        else if (number > 0)
            SafeStrCopy(constellation,
                        abbreviation ? GetConstellationAbbreviation(number - 1) : GetConstellationName(number - 1),
                        sizeof constellation);
    }
    // Cleared below for a spacecraft without an orbit, or one whose mission summary has already
    // been written, since a rise and set line would then have nothing to say.
    bool riseSetAllowed = true;
    if (type == kTypeConstellation) {
        SafeStrCat(buffer, LocalizeEngineString(static_cast<CConstellation*>(object)->getExtraName()), size);
    } else if (type == kTypeFeature) {
        CPlanet* body = sky_->database() ? sky_->database()->getPlanetOfFeature(AsPlanetFeature(object)) : nullptr;
        if (body) {
            LocalizedFormat(piece, sizeof piece, "%s on %s", typeName, body->getNameText());
            SafeStrCat(buffer, piece, size);
        } else {
            SafeStrCat(buffer, typeName, size);
        }
    } else if (solar) {
        CPlanet* body = AsPlanet(object);
        // The Sun and dwarf planets are named by separate tests because their stored type alone
        // does not give the wanted wording; other bodies keep the name of their type.
        const char* name = IsSunObject(object)     ? GetObjectTypeName(1)
                           : IsDwarfPlanet(object) ? LocalizeEngineString("Dwarf Planet")
                                                   : typeName;
        SafeStrCat(buffer, name, size);
        bool inConstellation = true;
        if (type == kTypeSpacecraft) {
            // Three outcomes for a spacecraft: no orbit gives "position unavailable", a mission
            // summary that returns true replaces both the constellation and the rise and set line,
            // and otherwise it is described like any other body.
            if (!spacecraftHasOrbit(object)) {
                SafeStrCat(buffer, LocalizeEngineString(" position unavailable"), size);
                inConstellation = riseSetAllowed = false;
            } else if (spacecraftMissionSummary(body, buffer, size, riseSetLine)) {
                inConstellation = riseSetAllowed = false;
            }
        } else if (type == kTypeMoon && sky_->database()) {
            if (CPlanet* primary = sky_->database()->getPrimaryBody(body)) {
                LocalizedFormat(piece, sizeof piece, " of %s", primary->getNameText());
                SafeStrCat(buffer, piece, size);
            }
        }
        if (inConstellation && constellation[0]) {
            LocalizedFormat(piece, sizeof piece, " in %s", constellation);
            SafeStrCat(buffer, piece, size);
        }
    } else {
        LocalizedFormat(piece, sizeof piece, "%s in %s", typeName, constellation);
        SafeStrCat(buffer, piece, size);
    }
    // In orbit there is no local horizon, so the function ends before altitude and rise and set
    // come into play and reports the object as visible.
    if (settings_.orbitMode) return 1;
    // A missing direction becomes minus infinity, which compares as below any horizon, so the text
    // and the result agree on "not up".
    const double altitude = Finite(direction) ? horizonAltitudeOf(&direction) : -INFINITY;
    if (riseSetLine && riseSetAllowed) {
        // These calls recompute the object at the end, but the direction and altitude used here
        // were taken beforehand and do not change.
        const double rise = getRiseSetTime(object, kEventRise), set = getRiseSetTime(object, kEventSet);
        char r[32] = "", s[32] = "";
        sky_->formatDateTime(r, sizeof r, sky_->timeFormat(), rise);
        sky_->formatDateTime(s, sizeof s, sky_->timeFormat(), set);
        // The times were formatted whether finite or not; these flags decide which of the two
        // strings is read. With one event missing, the wording places it on the neighbouring day.
        // With both missing, the present altitude tells an object that stays up from one that
        // stays down.
        const bool hasRise = std::isfinite(rise), hasSet = std::isfinite(set);
        if (hasRise && hasSet)
            LocalizedFormat(piece, sizeof piece, "\nRises %s  Sets %s", r, s);
        else if (hasRise)
            LocalizedFormat(piece, sizeof piece, "\nRises %s  Sets tomorrow", r);
        else if (hasSet)
            LocalizedFormat(piece, sizeof piece, "\nRose yesterday  Sets %s", s);
        else
            SafeStrCopy(piece,
                        LocalizeEngineString(altitude > settings_.horizonAltitude ? "\nAlways above horizon"
                                                                                  : "\nAlways below horizon"),
                        sizeof piece);
        SafeStrCat(buffer, piece, size);
    }
    return altitude >= settings_.horizonAltitude ? 1 : 0;
}

// ---------------------------------------------------------------------------------------------
// Shared rows.

void CObjectInfo::distanceText(char* value, size_t size, double d, const char* separator) const
{
    // The limit is about one million kilometres, so the Moon falls in this branch: 0.00257 AU
    // gives about 384,467 km and 1.28 light seconds. The factor 86400 turns light days into light
    // seconds.
    if (d < 0.006684587153547039) {
        LocalizedFormat(value, size, "%.0f km%s%.2f light sec", d * kKmPerAU, separator, d * kLightDaysPerAU * 86400.0);
    } else if (d < 1000.0) {
        // Here 1440 turns light days into light minutes: 1 AU reads as 149.6 million km and 8.32
        // light minutes.
        LocalizedFormat(value, size, "%.6f AU%s%.1f million km%s%.2f light min", d, separator, d * kKmPerAU / 1e6,
                        separator, d * kLightDaysPerAU * 1440.0);
    } else {
        // From 1000 AU on, parsecs and light years are used, scaled by a thousand or a million as
        // they grow. A galaxy at 780,000 pc is still within the kiloparsec range and is written
        // from 780 and about 2544. The two numbers need separate digit slots.
        const double p = d / kAUPerParsec, ly = p * kLightYearsPerParsec;
        if (p < 100)
            LocalizedFormat(value, size, "%s pc, %s ly", Digits(0, 2, p), Digits(1, 2, ly));
        else if (p < 1000)
            LocalizedFormat(value, size, "%s pc, %s ly", Digits(0, 1, p), Digits(1, 1, ly));
        else if (p <= 1e6)
            LocalizedFormat(value, size, "%s kpc, %s kly", Digits(0, 1, p / 1e3), Digits(1, 1, ly / 1e3));
        else
            LocalizedFormat(value, size, "%s Mpc, %s Mly", Digits(0, 1, p / 1e6), Digits(1, 1, ly / 1e6));
    }
}

// Writes rise, transit and set in that order. Each event is searched for on its own, and an event
// that is not found is explained in words instead of leaving a blank row.
void CObjectInfo::visibilityRows(CSkyObject* object, Rows& rows)
{
    rows.heading("Visibility");
    // The labels show the horizon to one decimal, so anything up to 0.05 degrees either way would
    // read as 0.0 and gets the plain "Rises" and "Sets". A lowered horizon counts as well, hence
    // the absolute value.
    const bool raised = std::fabs(settings_.horizonAltitude) > (0.05 * kDegToRad);
    const double degrees = settings_.horizonAltitude / kDegree;
    static const int kEvents[3] = {kEventRise, kEventTransit, kEventSet};
    // Neither rising nor setting while above the horizon: circumpolar, always visible, which
    // "does not rise" would deny.
    const Vector3 direction = DirectionOf(object);
    // All the conditions are needed: a single missing event may only lie outside the searched
    // span, and two missing events also fit an object that stays below the horizon. The present
    // altitude separates those two cases.
    const bool alwaysAbove = !std::isfinite(getRiseSetTime(object, kEventRise)) &&
                             !std::isfinite(getRiseSetTime(object, kEventSet)) && Finite(direction) &&
                             horizonAltitudeOf(&direction) > settings_.horizonAltitude;
    for (int event : kEvents) {
        const double jd = getRiseSetTime(object, event);
        char label[128], value[kInfoValueSize] = "";
        if (event == kEventTransit)
            SafeStrCopy(label, LocalizeEngineString("Transits"), sizeof label);
        else if (raised)
            LocalizedFormat(label, sizeof label, event == kEventRise ? "Rises above %.1f°" : "Sets below %.1f°",
                            degrees);
        else
            SafeStrCopy(label, LocalizeEngineString(event == kEventRise ? "Rises" : "Sets"), sizeof label);
        if (std::isfinite(jd))
            sky_->formatDateTime(value, sizeof value, sky_->timeFormat(), jd);
        else if (alwaysAbove && event != kEventTransit)
            SafeStrCopy(value, LocalizeEngineString("always above horizon"), sizeof value);
        else
            SafeStrCopy(value,
                        LocalizeEngineString(event == kEventRise      ? "does not rise"
                                             : event == kEventTransit ? "does not transit"
                                                                      : "does not set"),
                        sizeof value);
        // The label has already been localised, so it goes in raw. The Julian date travels with
        // the row beside its text, and infinity marks a row without a time.
        rows.addRaw(label, value, std::isfinite(jd) ? jd : INFINITY);
    }
}

// The altitude label is a parameter so that other builders can word it differently.
void CObjectInfo::horizonRows(const Vector3* direction, Rows& rows, const char* altitudeLabel)
{
    Vector3 h;
    sky_->convertVector(kCoordFundamental, kCoordHorizon, direction, &h);
    double az, alt, r;
    CartesianToSpherical(&h, &az, &alt, &r);
    // Refraction lifts an object straight up, so the altitude alone is corrected and the azimuth
    // stays as converted.
    if (sky_->refractionOn()) alt += Refraction(1, alt, 1010.0, 10.0);
    char angle[64], value[kInfoValueSize];
    sky_->formatAz(angle, sizeof angle, az);
    // The compass text is allocated for the caller: it has to be copied into the row before it is
    // freed below, and null is shown as an empty string.
    char* compass = CompassPointName(false, az);
    snprintf(value, sizeof value, "%s%s%s%s", angle, rows.separator(), LocalizeEngineString("in the "),
             compass ? compass : "");
    free(compass);
    rows.add("Azimuth", value);
    sky_->formatAlt(angle, sizeof angle, alt);
    snprintf(value, sizeof value, "%s%s%s", angle, rows.separator(),
             LocalizeEngineString(alt > settings_.horizonAltitude ? "above horizon" : "below horizon"));
    rows.add(altitudeLabel, value);
}

// Gives right ascension and declination for the equator of the epoch in use. The labels name that
// epoch's year unless plain ones are asked for, as the level 1 listing does.
void CObjectInfo::equatorialRows(const Vector3* direction, Rows& rows, bool plainLabels)
{
    double ra, dec;
    Vector3 e;
    sky_->convertVector(kCoordFundamental, kCoordEquatorial, direction, &e);
    double r;
    CartesianToSpherical(&e, &ra, &dec, &r);
    char value[kInfoValueSize], label[64];
    const double year = JulianDateToYear(sky_->epochInUse());
    // Both rows run through the same two buffers, so each must be handed over before the next one
    // is formatted. The last argument chooses between the right ascension and the declination
    // format.
    auto row = [&](const char* plain, const char* withEpoch, double angle, bool hours) {
        if (hours)
            sky_->formatRA(value, sizeof value, angle);
        else
            sky_->formatDec(value, sizeof value, angle);
        if (plainLabels)
            SafeStrCopy(label, LocalizeEngineString(plain), sizeof label);
        else
            LocalizedFormat(label, sizeof label, withEpoch, year);
        rows.addRaw(label, value);
    };
    row("Right Ascension", "R.A. (%.1f)", ra, true);
    row("Declination", "Dec. (%.1f)", dec, false);
}

void CObjectInfo::hourAngleRow(const Vector3* direction, Rows& rows)
{
    Vector3 e;
    sky_->convertVector(kCoordFundamental, kCoordEquatorial, direction, &e);
    double ra, dec, r;
    CartesianToSpherical(&e, &ra, &dec, &r);
    char value[kInfoValueSize];
    FormatHours(11, value, sizeof value, NormalizeAnglePi(ra - sky_->localSiderealTime()));
    rows.add("Hour Angle", value);
}

// Both pairs start from the same fundamental direction. The galactic conversion must not be fed
// the ecliptic vector, although the two share one variable.
void CObjectInfo::eclipticGalacticRows(const Vector3* direction, Rows& rows)
{
    Vector3 v;
    double lon, lat, r;
    char value[kInfoValueSize];
    sky_->convertVector(kCoordFundamental, kCoordEcliptic, direction, &v);
    CartesianToSpherical(&v, &lon, &lat, &r);
    sky_->formatEclipticLon(value, sizeof value, lon);
    rows.add("Ecliptic Longitude", value);
    sky_->formatEclipticLat(value, sizeof value, lat);
    rows.add("Ecliptic Latitude", value);
    sky_->convertVector(kCoordFundamental, kCoordGalactic, direction, &v);
    CartesianToSpherical(&v, &lon, &lat, &r);
    sky_->formatGalacticLon(value, sizeof value, lon);
    rows.add("Galactic Longitude", value);
    sky_->formatGalacticLat(value, sizeof value, lat);
    rows.add("Galactic Latitude", value);
}

// Lists the angular distance and position angle from the Sun, from the previously selected object
// and from the chart centre, leaving out the references that are not available.
void CObjectInfo::separationRows(CSkyObject* object, Rows& rows)
{
    rows.heading("Angular Separation");
    Vector3 here = DirectionOf(object), there;
    // The object is turned to the equatorial system once, and each reference is turned in the row
    // function. The separation would be the same in any system, but the position angle depends on
    // where north lies, so both directions must share this one.
    sky_->convertVector(kCoordFundamental, kCoordEquatorial, &here, &here);
    auto row = [&](const char* label, const Vector3& other) {
        Vector3 o;
        sky_->convertVector(kCoordFundamental, kCoordEquatorial, &other, &o);
        char angle[64], value[kInfoValueSize], pa[64];
        sky_->formatAz(angle, sizeof angle, AngularSeparation(&o, &here));
        LocalizedFormat(pa, sizeof pa, "@ %.1f°", PositionAngle(&o, &here) / kDegree);
        snprintf(value, sizeof value, "%s%s%s", angle, rows.separator(), pa);
        rows.addRaw(label, value);
    };
    CSkyDatabase* database = sky_->database();
    CPlanet* sun = database ? database->getSun() : nullptr;
    if (sun) {
        // The Sun is computed only when it has no position yet; otherwise the place it already
        // holds is used.
        if (!Finite(DirectionOf(sun))) sky_->computeObject(sun);
        row(LocalizeEngineString("From Sun"), DirectionOf(sun));
    }
    // The previous selection is stored as an identifier and may have to be loaded, so the holder
    // frees it at the end of this block. The Sun is passed over because it already has its row.
    if (database && !IsSkyObjectIDEmpty(&settings_.previousSelected)) {
        Loaded previous;
        previous.object = database->getSkyObject(&settings_.previousSelected, &previous.resident);
        if (previous.object && !IsSunObject(previous.object)) {
            // Computed without a test, because a freshly loaded object cannot be expected to hold
            // a place for the current time.
            sky_->computeObject(previous.object);
            char name[128] = "", label[192];
            getObjectLabel(previous.object, name, sizeof name, 1);
            LocalizedFormat(label, sizeof label, "From %s", name);
            row(label, DirectionOf(previous.object));
        }
    }
    sky_->getDisplayCenterVector(&there);
    // The display centre is a direction of the display system; the rows compare J2000 directions.
    sky_->convertVector(sky_->getDisplayCoordSystem(), kCoordFundamental, &there, &there);
    row(LocalizeEngineString("From Chart Center"), there);
}

// ---------------------------------------------------------------------------------------------
// The builders.

int CObjectInfo::buildObjectInfo(CSkyObject* object, SkyObjectInfoString* rows, int capacity, bool portrait, int level)
{
    // Returns the number of rows written, 0 when something is missing. The specialised builders
    // set up their own row writer, so one is created here only for the general case, after the
    // other types have been sent on.
    if (!object || !rows || !sky_) return 0;
    const int type = CSkyObject::getType(object);
    if (type == kTypeMeteorShower) return buildMeteorShowerInfo(object, rows, capacity, portrait, level);
    if (IsSolarSystemType(type)) return buildSolarSystemInfo(object, rows, capacity, portrait, level);
    if (type == kTypeFeature) return buildFeatureInfo(object, rows, capacity, portrait, level);
    Rows writer(rows, capacity, portrait);
    return buildGeneralInfo(object, writer, level);
}

// Builds the rows of stars, deep-sky objects and constellations. Level 0 is the full listing;
// other levels leave out the detailed coordinates, motion, variability and orbit, and level 1 also
// drops the epoch from the coordinate labels.
int CObjectInfo::buildGeneralInfo(CSkyObject* object, Rows& rows, int level)
{
    const int type = CSkyObject::getType(object);
    const bool starLike = IsStarLikeType(type);
    const bool deepSky = IsDeepSkyType(type);
    const char* sep = rows.separator();
    char value[kInfoValueSize];
    // This has to come before the direction is copied, since the coordinate rows below work from
    // that copy.
    if (!Finite(DirectionOf(object)) || settings_.recompute) sky_->computeObject(object);
    const Vector3 direction = DirectionOf(object);
    // The cast is valid only because the type was tested first. A null star is the signal further
    // down to skip everything that needs a magnitude, distance or spectrum.
    CStar* star = starLike ? static_cast<CStar*>(object) : nullptr;

    rows.heading("Basic Information");
    if (star) {
        // The getters report how many the star has; at most the array's length are shown.
        const char* names[16];
        const int count = std::min(star->getNames(names, 16), 16);
        if (count > 0) {
            value[0] = 0;
            for (int i = 0; i < count; i++) {
                if (i) SafeStrCat(value, sep, sizeof value);
                SafeStrCat(value, names[i], sizeof value);
            }
            rows.add(count == 1 ? "Name" : "Names", value);
        }
        int64_t numbers[16];
        // The full listing shows up to 16 catalogue numbers, the shorter ones two. The count is
        // limited again after the call so that the loop stays inside what was asked for.
        const int wanted = level == 0 ? 16 : 2;
        const int numberCount = std::min(star->getCatalogNumbers(numbers, wanted), wanted);
        if (numberCount > 0) {
            value[0] = 0;
            for (int i = 0; i < numberCount; i++) {
                char text[64] = "";
                FormatCatalogNumber(numbers[i], text, sizeof text, level == 0 && i > 0);
                if (i) SafeStrCat(value, sep, sizeof value);
                SafeStrCat(value, text, sizeof value);
            }
            rows.add(numberCount == 1 ? "Catalog Number" : "Catalog Numbers", value);
        }
    }
    CConstellation* figure = AsConstellation(object);
    if (figure) rows.add("Name", figure->getLocalizedName());
    // The magnitude and the rise and set times are switched off here because they have rows of
    // their own.
    getObjectSummary(object, value, sizeof value, false, false, false);
    rows.add("Description", value);
    if (type == kTypeConstellation && figure) {
        rows.add("Abbreviation", figure->getAbbreviation());
        rows.add("Genitive", figure->getGenitive());
    }
    // Star distances are kept in parsecs and turned into AU here. Infinity means unknown and
    // suppresses the distance row and the separation in AU.
    const double distanceAU = star ? star->getStarDistance() * kAUPerParsec : INFINITY;
    if (star) {
        CDoubleStar* pair = IsDoubleStarType(type) ? AsDoubleStar(object) : nullptr;
        MagnitudePair(value, sizeof value, star->getMagnitude(), pair ? pair->getCompanionMagnitude() : INFINITY,
                      "%+.2f", "%+.2f and %+.2f");
        rows.add("Visual Magnitude", value);
        if (pair) {
            // The separation is in arcseconds, while the angle is taken to radians at once so that
            // it matches what the orbit calculation returns. The catalogue values stand unless a
            // computed orbit replaces them.
            double separation = pair->getSeparation(), angle = pair->getPositionAngle() * kDegree;
            double trueSeparation = separation;
            if (CBinaryStar* binary = AsBinaryStar(object)) {
                double pa, sep2, radius;
                // With a known period, the computed place in the orbit replaces the catalogue
                // measurement. The separation is what is seen on the sky; the radius is the
                // distance within the orbit, which can be larger and is used for the figure in AU.
                if (std::isfinite(binary->getOrbitPeriod()) && sky_->binaryStarPosition(binary, &pa, &sep2, &radius)) {
                    separation = sep2 / kArcsecond;
                    angle = pa;
                    trueSeparation = radius / kArcsecond;
                }
            }
            if (std::isfinite(separation)) {
                char piece[128];
                LocalizedFormat(value, sizeof value, "%.1f\"", separation);
                if (std::isfinite(angle)) {
                    LocalizedFormat(piece, sizeof piece, " at %.1f°", angle / kDegree);
                    SafeStrCat(value, piece, sizeof value);
                }
                // The figure in AU appears for pairs closer than one arcminute whose distance is
                // known. Distance times angle in radians gives the length: 2 arcseconds at 10 pc
                // (about 2,062,648 AU) make 20 AU.
                if (std::isfinite(distanceAU) && separation * kArcsecond < kArcminToRad) {
                    LocalizedFormat(piece, sizeof piece, "%s AU",
                                    Digits(0, 2, distanceAU * trueSeparation * kArcsecond));
                    SafeStrCat(value, sep, sizeof value);
                    SafeStrCat(value, piece, sizeof value);
                }
                rows.add("Separation", value);
            }
        }
    }
    if (deepSky) {
        CDeepSkyObject* dso = static_cast<CDeepSkyObject*>(object);
        // Sizes are in arcseconds, so 600 is shown as 10.0 arcmin. A major size of 0 means no size
        // is known, and a minor size of 0 means a single figure is shown.
        if (dso->getMajorSize() != 0) {
            if (dso->getMinorSize() == 0)
                LocalizedFormat(value, sizeof value, "%.1f arcmin", dso->getMajorSize() / 60.0);
            else
                LocalizedFormat(value, sizeof value, "%.1f x %.1f arcmin", dso->getMajorSize() / 60.0,
                                dso->getMinorSize() / 60.0);
            rows.add("Apparent Size", value);
        }
    }
    if (std::isfinite(distanceAU)) {
        distanceText(value, sizeof value, distanceAU, sep);
        rows.add("Distance", value);
    }
    if (!settings_.orbitMode) visibilityRows(object, rows);

    rows.heading("Celestial Coordinates");
    if (!settings_.orbitMode) horizonRows(&direction, rows, "Altitude");
    if (level == 0 && !settings_.orbitMode) hourAngleRow(&direction, rows);
    equatorialRows(&direction, rows, level == 1);
    if (level == 0) eclipticGalacticRows(&direction, rows);
    if (level == 0 && star) starMotionRows(star, rows);
    if (level == 0) separationRows(object, rows);
    if (star) componentRows(star, rows);
    if (type != kTypeSupernova) {
        rows.heading("Physical Parameters");
        if (star) starPhysicalRows(object, rows, level);
    }
    // The numeric range limits this to the variable star types; variabilityRows checks the object
    // again and writes nothing if it is not one.
    if (level == 0 && type >= 4 && type <= 7) variabilityRows(object, rows);
    if (level == 0 && (type == kTypeBinaryStar || type == kTypeBinaryVariableStar)) binaryOrbitRows(object, rows);
    return rows.count();
}

// Lists the pairs filed under the star's WDS number in the double star file, at most 16. A star
// without such a number, or a database without that file, gets no heading at all.
void CObjectInfo::componentRows(CStar* star, Rows& rows)
{
    CSkyDatabase* database = sky_->database();
    const int64_t wds = star->getCatalogNumberIn(kCatalogWDS);
    if (!database || wds == 0 || !database->getDoubleStarsFile()) return;
    SkyObjectID ids[16];
    const int found = database->searchByCatalogNumber(wds, kDoubleStarsFile, ids, 16);
    if (found <= 0) return;
    rows.heading("Components");
    for (int i = 0; i < found; i++) {
        // Declared inside the loop so that each loaded component is freed before the next is
        // fetched. The name pointer taken from it below is valid only within this pass.
        Loaded component;
        component.object = database->getSkyObject(&ids[i], &component.resident);
        CDoubleStar* pair = component.object && IsDoubleStarType(CSkyObject::getType(component.object))
                                ? AsDoubleStar(component.object)
                                : nullptr;
        if (!pair) continue;
        char label[96], value[kInfoValueSize], piece[64];
        const char* name = pair->getComponents();
        // One row carries two lines: the label's second line names the separation, and the value
        // gets a matching second line when the separation is known. Pairs without component
        // letters are called "AB".
        snprintf(label, sizeof label, "%s Magnitude\nSeparation", name && *name ? name : "AB");
        MagnitudePair(value, sizeof value, pair->getStarMagnitude(), pair->getCompanionMagnitude(), "%+.1f",
                      "%+.1f and %+.1f");
        if (std::isfinite(pair->getSeparation())) {
            snprintf(piece, sizeof piece, "\n%.1f\"", pair->getSeparation());
            SafeStrCat(value, piece, sizeof value);
            if (std::isfinite(pair->getPositionAngle())) {
                LocalizedFormat(piece, sizeof piece, " at %.0f°", pair->getPositionAngle());
                SafeStrCat(value, piece, sizeof value);
            }
        }
        rows.addRaw(label, value);
    }
}

// Gives the star's own motion across the sky in arcseconds per year, then the much faster drift in
// azimuth and altitude, and last the radial velocity.
void CObjectInfo::starMotionRows(CStar* star, Rows& rows)
{
    rows.heading("Apparent Motion");
    const double year = JulianDateToYear(sky_->epochInUse());
    char label[64], value[kInfoValueSize];
    // Starts out infinite so that a star without a stored motion fails the test below and the
    // three proper motion rows are skipped.
    double motion[3] = {INFINITY, INFINITY, INFINITY}, place[3];
    star->getMotion(motion);
    star->getCatalogPosition(place);
    if (std::isfinite(motion[0]) && std::isfinite(motion[1]) && std::isfinite(motion[2])) {
        // The catalogue direction and its change per Julian year, in the equator of the epoch.
        Vector3 p = {place[0], place[1], place[2]}, v = {motion[0], motion[1], motion[2]};
        sky_->convertVector(kCoordFundamental, kCoordEquatorial, &p, &p);
        sky_->convertVector(kCoordFundamental, kCoordEquatorial, &v, &v);
        double ra, dec, r, dra, ddec, dr;
        CartesianStateToSphericalVec(&p, &v, &ra, &dec, &r, &dra, &ddec, &dr);
        if (std::isfinite(dra) && std::isfinite(ddec)) {
            LocalizedFormat(label, sizeof label, "R.A. (%.1f)", year);
            // The number of AU in a parsec is also the number of arcseconds in a radian, which is
            // why it serves as the angle factor here and below. Dividing by 15 turns arcseconds
            // into seconds of time.
            LocalizedFormat(value, sizeof value, "%+.4f s/yr", dra * kAUPerParsec / 15.0);
            rows.addRaw(label, value);
            LocalizedFormat(label, sizeof label, "Dec. (%.1f)", year);
            LocalizedFormat(value, sizeof value, "%+.3f \"/yr", ddec * kAUPerParsec);
            rows.addRaw(label, value);
            // Right ascension circles shrink towards the poles, so the rate is multiplied by the
            // cosine of the declination to give true eastward motion. With 3 east and 4 north the
            // total is 5 at 36.9 degrees, counted from north through east.
            const double east = dra * std::cos(dec);
            LocalizedFormat(label, sizeof label, "Total (%.1f)", year);
            LocalizedFormat(value, sizeof value, "%.3f \"/yr @ %.1f°", std::hypot(east, ddec) * kAUPerParsec,
                            Atan2Positive(east, ddec) / kDegree);
            rows.addRaw(label, value);
        }
    }
    // A zero velocity leaves the star's own motion out, so the rates that follow come from the
    // turning of the horizon frame.
    Vector3 direction = DirectionOf(star), zero = {0, 0, 0}, hp, hv;
    sky_->horizonPositionAndVelocity(&direction, &zero, &hp, &hv);
    double az, alt, r, daz, dalt, dr;
    CartesianStateToSphericalVec(&hp, &hv, &az, &alt, &r, &daz, &dalt, &dr);
    // Radians per day become arcseconds per second: one full turn a day comes out as about 15
    // arcseconds per second.
    LocalizedFormat(value, sizeof value, "%+.3f \"/sec", daz * kAUPerParsec / 86400.0);
    rows.add("Azimuth", value);
    LocalizedFormat(value, sizeof value, "%+.3f \"/sec", dalt * kAUPerParsec / 86400.0);
    rows.add("Altitude", value);
    // The stored radial velocity is in parsecs per year; as a fraction of the speed of light:
    const double v = star->getRadialVelocity() * 30856775670536.098 / 3.15576e7 / 299792.458;
    if (std::isfinite(v)) {
        // The share of light speed is added above 0.001, a recession of about 300 km/s; below that
        // the percentage would say little.
        if (v > 0.001)
            LocalizedFormat(value, sizeof value, "%+.1f km/sec, %.1f%% light speed", v * 299792.458, v * 100.0);
        else
            LocalizedFormat(value, sizeof value, "%+.1f km/sec", v * 299792.458);
        rows.add("Radial Velocity", value);
    }
}

// Writes what can be derived from colour, spectrum, magnitude and distance. Each row has its own
// type range and is left out when one of its inputs is not finite.
void CObjectInfo::starPhysicalRows(CSkyObject* object, Rows& rows, int level)
{
    const int type = CSkyObject::getType(object);
    CStar* star = static_cast<CStar*>(object);
    const char* sep = rows.separator();
    char value[kInfoValueSize], piece[128];
    const double bv = star->getColorIndex();
    if (level == 0 && std::isfinite(bv)) {
        LocalizedFormat(value, sizeof value, "%+.2f", bv);
        // The colour words describe a single star's light, so a deep-sky object shows the number
        // alone.
        if (!IsDeepSkyType(type)) SafeStrCat(value, LocalizeEngineString(ColorWord(bv)), sizeof value);
        rows.add("Color Index", value);
    }
    if (level == 0 && type >= 16 && type <= 19) {
        const char* morphology = static_cast<CDeepSkyObject*>(object)->getMorphology();
        if (morphology && *morphology) {
            // The first letter decides, with "SB" tested before "S": "SBc" is a barred spiral and
            // "Sb" a plain one, since the comparison respects case. Other letters show the type
            // without a word.
            const char* word = morphology[0] == 'E'                ? ", elliptical"
                               : morphology[0] == 'I'              ? ", irregular"
                               : strncmp(morphology, "SB", 2) == 0 ? ", barred spiral"
                               : morphology[0] == 'S'              ? ", spiral"
                                                                   : "";
            snprintf(value, sizeof value, "%s%s", morphology, *word ? LocalizeEngineString(word) : "");
            rows.add("Morphology", value);
        }
    }
    const char* spectrum = star->getSpectralType();
    if (level == 0 && type >= 1 && type <= 12 && spectrum && *spectrum) {
        const char* word = LuminosityWord(spectrum);
        snprintf(value, sizeof value, "%s%s", spectrum, *word ? LocalizeEngineString(word) : "");
        rows.add("Spectrum", value);
    }
    // Infinity marks a temperature or correction that the spectrum could not supply. The null test
    // on the spectrum comes first in the chain below, so the parser is not called without a
    // string.
    float temperature = INFINITY, bc = INFINITY;
    int spectral = 0, luminosity = 0;
    const bool parameters = spectrum && ParseSpectralType(spectrum, &spectral, &luminosity) &&
                            GetStellarParameters(spectral, luminosity, nullptr, nullptr, &temperature, &bc, nullptr);
    if (type >= 1 && type <= 9 && parameters && std::isfinite(temperature)) {
        // Before rounding, 5770 K gives 5497 °C and about 9927 °F. All three digit slots are in
        // use in this one call.
        LocalizedFormat(value, sizeof value, "%s K%s%s° C%s%s° F", Digits(0, 2, temperature), sep,
                        Digits(1, 2, temperature - 273.0), sep, Digits(2, 2, (temperature - 273.0) * 1.8 + 32.0));
        rows.add("Temperature", value);
    }
    const double distance = star->getStarDistance();
    // Needs both magnitude and distance; the rows that build on it test for a finite value.
    const double M = AbsoluteMagnitude(star->getMagnitude(), distance);
    // The bolometric correction turns a visual magnitude into one for all radiation by addition.
    // It is used only for the listed star types and only when the spectrum gave one.
    const bool knownBC = parameters && std::isfinite(bc) && type >= 1 && type <= 10;
    if (level == 0 && std::isfinite(M)) {
        LocalizedFormat(value, sizeof value, "%+.2f visual", M);
        if (knownBC) {
            LocalizedFormat(piece, sizeof piece, "%+.2f total", M + bc);
            SafeStrCat(value, sep, sizeof value);
            SafeStrCat(value, piece, sizeof value);
        }
        rows.add("Absolute Mag.", value);
    }
    if (IsDeepSkyType(type)) {
        // Distance in parsecs times size in arcseconds, divided by the arcseconds in a radian,
        // gives parsecs. At 780,000 pc a size of 10,800 arcseconds makes about 40,841 pc, shown as
        // 40.8 kpc and 133.2 kly. Requiring a positive result drops objects of unknown size.
        const double D = distance * static_cast<CDeepSkyObject*>(object)->getMajorSize() / kAUPerParsec;
        if (std::isfinite(D) && D > 0) {
            if (D > 1000)
                LocalizedFormat(value, sizeof value, "%.1f kpc, %.1f kly", D / 1000, D * kLightYearsPerParsec / 1000);
            else
                LocalizedFormat(value, sizeof value, "%.1f pc, %.1f ly", D, D * kLightYearsPerParsec);
            rows.add("Diameter", value);
        }
    }
    if (level == 0 && type >= 1 && type <= 10 && std::isfinite(M)) {
        // The Sun's visual absolute magnitude is taken as 4.82, and 2.5 magnitudes are a factor of
        // ten: a star of 2.32 shines like 10 Suns.
        LocalizedFormat(value, sizeof value, "%s Suns visual", Digits(0, 2, std::pow(10.0, (4.82 - M) / 2.5)));
        double total = INFINITY;
        if (knownBC) {
            // The total uses the Sun's bolometric magnitude, 4.75, so the visual and total figures
            // must not swap their zero points. Without a correction the total stays infinite, and
            // the diameter below is skipped.
            total = std::pow(10.0, (4.75 - (M + bc)) / 2.5);
            LocalizedFormat(piece, sizeof piece, "%s Suns total", Digits(1, 2, total));
            SafeStrCat(value, sep, sizeof value);
            SafeStrCat(value, piece, sizeof value);
        }
        rows.add("Luminosity", value);
        if (std::isfinite(total) && std::isfinite(temperature) && temperature > 0) {
            // Luminosity grows with the square of the diameter and the fourth power of the
            // temperature, so the diameter in Suns is the root of luminosity over temperature
            // ratio to the fourth. At 100 Suns and half the solar temperature: 100 / 0.0625 =
            // 1600, root 40.
            const double ratio = temperature / 5770.0;
            LocalizedFormat(value, sizeof value, "%s Suns", Digits(0, 2, std::sqrt(total / std::pow(ratio, 4))));
            rows.add("Diameter", value);
        }
    }
}

void CObjectInfo::variabilityRows(CSkyObject* object, Rows& rows)
{
    CVariableStar* star = AsVariableStar(object);
    if (!star) return;
    rows.heading("Variability Data");
    const char* type = star->getVariabilityType();
    char text[kInfoValueSize], value[kInfoValueSize];
    const char* phrase = VariabilityPhrase(VariableStarTypeCode(type));
    snprintf(text, sizeof text, "%s%s", type ? type : "", *phrase ? LocalizeEngineString(phrase) : "");
    const double maximum = star->getMaxMagnitude(), minimum = star->getMinMagnitude();
    // A supernova has one outburst, so it gets its peak magnitude and date and returns before the
    // range and period rows. The date is written in universal time and the epoch is passed along
    // with the row.
    if (CSkyObject::getType(object) == kTypeSupernova) {
        rows.add("Supernova Type", text);
        if (std::isfinite(maximum))
            LocalizedFormat(value, sizeof value, "%+.2f", maximum);
        else
            SafeStrCopy(value, LocalizeEngineString("unknown"), sizeof value);
        rows.add("Max. Magnitude", value);
        value[0] = 0;
        sky_->formatUTDateTime(value, sizeof value, sky_->dateFormat(), star->getEpoch());
        rows.add("Supernova Date", value, star->getEpoch());
        return;
    }
    rows.add("Variable Type", text);
    // Either end of the range may be missing on its own; the known end is still shown beside
    // "unknown".
    if (std::isfinite(maximum) && std::isfinite(minimum))
        LocalizedFormat(value, sizeof value, "%+.2f to %+.2f", maximum, minimum);
    else if (std::isfinite(maximum))
        LocalizedFormat(value, sizeof value, "%+.2f to unknown", maximum);
    else if (std::isfinite(minimum))
        LocalizedFormat(value, sizeof value, "unknown to %+.2f", minimum);
    else
        SafeStrCopy(value, LocalizeEngineString("unknown"), sizeof value);
    rows.add("Magnitude Range", value);
    if (std::isfinite(star->getPeriod()))
        LocalizedFormat(value, sizeof value, "%s days", Digits(0, 4, star->getPeriod()));
    else
        SafeStrCopy(value, LocalizeEngineString("unknown"), sizeof value);
    rows.add("Period", value);
}

void CObjectInfo::binaryOrbitRows(CSkyObject* object, Rows& rows)
{
    CBinaryStar* binary = AsBinaryStar(object);
    if (!binary) return;
    rows.heading("Orbital Parameters");
    char value[kInfoValueSize];
    // Runs the formatter only for a finite number and otherwise writes "unknown". All rows share
    // one value buffer, so each must be added before the next call overwrites it.
    auto unknownOr = [&](double x, auto&& format) {
        if (std::isfinite(x))
            format();
        else
            SafeStrCopy(value, LocalizeEngineString("unknown"), sizeof value);
    };
    const double P = binary->getOrbitPeriod();
    // The period is in years. Up to and including one year it is shown in days, so 0.5 becomes
    // 182.63 days.
    unknownOr(P, [&] {
        if (P > 1)
            LocalizedFormat(value, sizeof value, "%.2f years", P);
        else
            LocalizedFormat(value, sizeof value, "%.2f days", P * 365.25);
    });
    rows.add("Orbital Period", value);
    unknownOr(binary->getPeriastronYear(),
              [&] { LocalizedFormat(value, sizeof value, "%.2f", binary->getPeriastronYear()); });
    rows.add("Periastron Year", value);
    const double a = binary->getOrbitSemiMajorAxis(), d = binary->getStarDistance();
    // The axis is in arcseconds and the distance in parsecs, and their product is directly in AU:
    // 2 arcseconds at 10 pc are 20 AU. Without a distance only the angle is shown.
    unknownOr(a, [&] {
        if (std::isfinite(d))
            LocalizedFormat(value, sizeof value, "%.2f\", %s AU", a, Digits(0, 2, d * a));
        else
            LocalizedFormat(value, sizeof value, "%.2f\"", a);
    });
    rows.add("Semimajor Axis", value);
    unknownOr(binary->getOrbitEccentricity(),
              [&] { LocalizedFormat(value, sizeof value, "%.2f", binary->getOrbitEccentricity()); });
    rows.add("Eccentricity", value);
    unknownOr(binary->getOrbitInclination(),
              [&] { LocalizedFormat(value, sizeof value, "%.3f°", binary->getOrbitInclination()); });
    rows.add("Inclination", value);
}

double CObjectInfo::FindSolarLongitudeDate(double target, double start, double end)
{
    return NextSolarLongitudeDate(target, start, end);
}

// Needs a shower object and an array, else 0 rows. Fields that are unknown are mostly spelled out
// as such, so the listing keeps its shape from one shower to the next.
int CObjectInfo::buildMeteorShowerInfo(CSkyObject* object, SkyObjectInfoString* array, int capacity, bool portrait,
                                       int level)
{
    CMeteorShower* shower = AsMeteorShower(object);
    if (!shower || !array) return 0;
    Rows rows(array, capacity, portrait);
    char value[kInfoValueSize];
    const char* unknown = LocalizeEngineString("unknown");
    rows.heading("Basic Information");
    rows.add("Name", shower->getNameText());
    rows.add("Abbreviation", shower->getAbbreviation());
    if (shower->getIAUNumber() != 0) {
        snprintf(value, sizeof value, "%hu", shower->getIAUNumber());
        rows.add("IAU Number", value);
    }
    static const char* const kClasses[] = {"I - Major Shower", "II - Minor Shower", "III - Variable Shower",
                                           "IV - Weak Shower"};
    // The range test protects the table, which counts from 0 while the classes count from 1.
    if (shower->getAMSClass() >= 1 && shower->getAMSClass() <= 4)
        rows.add("AMS Class", LocalizeEngineString(kClasses[shower->getAMSClass() - 1]));
    const char* parent = shower->getParentBody();
    rows.add("Parent Body", parent && *parent ? parent : unknown);

    rows.heading("Visibility");
    const double jd = sky_->julianDate();
    const double peakLongitude = shower->getPeakSolarLongitude();
    // The search covers one year from the chart date, in which the Sun passes through every
    // longitude once, so the peak found is the next one and not the last.
    double peak = FindSolarLongitudeDate(peakLongitude, jd, jd + 365.25);
    // The search converges within a year for every finite longitude; should it not, the peak is
    // shown as unknown and the Moon is described for the chart date.
    value[0] = 0;
    if (std::isfinite(peak))
        sky_->formatDateTime(value, sizeof value, sky_->dateFormat(), peak);
    else
        SafeStrCopy(value, unknown, sizeof value);
    rows.add("Next Peak Date", value);
    const int hour = shower->getPeakHour();
    if (hour >= 0 && hour <= 23) {
        // The zone is a fraction of a day, with an hour added while summer time is in effect on
        // the chart date.
        const double z = sky_->timeZone() + (sky_->dstInEffect() ? 1.0 / 24.0 : 0.0);
        // Finds local midnight of the chart date and adds the hour. Julian days start at noon,
        // hence the half day taken off before rounding down and put back after. For jd 2451545.0
        // and a zone of -0.25, the floor is 2451544 and midnight 2451544.75; hour 3 then gives
        // 2451544.875.
        const double time = std::floor(jd - 0.5 + z) + 0.5 - z + hour / 24.0;
        value[0] = 0;
        sky_->formatDateTime(value, sizeof value, sky_->timeFormat(), time);
        rows.add("Peak Hour", value);
    }
    const double rate = shower->getPeakRate();
    // The sign carries meaning: a negative rate stands for a variable shower, while zero or a
    // value that is not finite stands for an unknown one.
    if (rate < 0)
        SafeStrCopy(value, LocalizeEngineString("variable"), sizeof value);
    else if (rate == 0 || !std::isfinite(rate))
        SafeStrCopy(value, unknown, sizeof value);
    else
        LocalizedFormat(value, sizeof value, "%.0f meteors/hour", rate);
    rows.add("Peak Rate", value);
    // Zero counts as unknown here, which suits a speed. The solar longitude below is tested
    // separately because zero is a real longitude.
    auto finiteOr = [&](double x, const char* format, double scale) {
        if (std::isfinite(x) && x != 0)
            LocalizedFormat(value, sizeof value, format, x * scale);
        else
            SafeStrCopy(value, unknown, sizeof value);
    };
    finiteOr(shower->getEntryVelocity(), "%.1f km/sec", 1.0);
    rows.add("Velocity", value);
    if (std::isfinite(peakLongitude))
        LocalizedFormat(value, sizeof value, "%.1f°", peakLongitude / kDegree);
    else
        SafeStrCopy(value, unknown, sizeof value);
    rows.add("Solar Longitude", value);
    const double phaseDate = std::isfinite(peak) ? peak : jd;
    char age[64];
    LocalizedFormat(age, sizeof age, "%.2f days old", GetMoonAge(phaseDate));
    snprintf(value, sizeof value, "%s%s%s", GetMoonPhaseName(phaseDate), rows.separator(), age);
    rows.add("Moon Phase", value);

    rows.heading("Radiant");
    if (!Finite(DirectionOf(object))) sky_->computeObject(object);
    const Vector3 radiant = DirectionOf(object);
    // Level 0 and level 1 show the equatorial place, level 1 with plain labels; higher levels go
    // straight to the horizon rows.
    if (level == 0 || level == 1) equatorialRows(&radiant, rows, level == 1);
    if (!settings_.orbitMode) horizonRows(&radiant, rows, "Altitude");
    if (level == 0) eclipticGalacticRows(&radiant, rows);

    rows.heading("Orbital Parameters");
    const double q = shower->getPerihelionDistance(), e = shower->getEccentricity();
    // The semimajor axis follows from perihelion distance and eccentricity: q = 0.96 and e = 0.90
    // give 9.6 AU. An eccentricity of 1 would divide by zero and a larger one has no ellipse, so
    // the row is left out.
    if (std::isfinite(q) && std::isfinite(e) && e < 1) {
        LocalizedFormat(value, sizeof value, "%.3f AU", q / (1 - e));
        rows.add("Semimajor Axis", value);
    }
    rows.addNumber("Perihelion", "%.3f AU", q);
    rows.addNumber("Eccentricity", "%.6f", e);
    rows.addNumber("Inclination", "%.3f°", shower->getInclination() / kDegree);
    rows.addNumber("Arg. of Perihelion", "%.3f°", shower->getPerihelionArgument() / kDegree);
    rows.addNumber("Lon. of Asc. Node", "%.3f°", shower->getAscendingNode() / kDegree);
    return rows.count();
}

// Describes a feature on a body's surface. The last argument, the level, is ignored, so every
// level shows the same rows.
int CObjectInfo::buildFeatureInfo(CSkyObject* object, SkyObjectInfoString* array, int capacity, bool portrait, int)
{
    CPlanetFeature* feature = AsPlanetFeature(object);
    if (!feature || !array) return 0;
    Rows rows(array, capacity, portrait);
    char value[kInfoValueSize];
    rows.heading("Basic Information");
    rows.add("Name", feature->getNameText());
    getObjectSummary(object, value, sizeof value, false, false, false);
    rows.add("Description", value);
    rows.add("Type", LocalizeEngineString(FeatureTypeName(feature->getFeatureType())));
    double lon, lat;
    // The coordinates come back in radians and are turned into degrees for the rows.
    feature->getLonLat(&lon, &lat);
    LocalizedFormat(value, sizeof value, "%.2f°", lon / kDegree);
    rows.add("Longitude", value);
    LocalizedFormat(value, sizeof value, "%.2f°", lat / kDegree);
    rows.add("Latitude", value);
    // For type 100 the diameter field holds a population, so it is printed as a whole number
    // without a unit; for other types it is a length in kilometres.
    if (feature->getFeatureType() == 100) {
        snprintf(value, sizeof value, "%d", static_cast<int>(feature->getDiameter()));
        rows.add("Population", value);
    } else {
        LocalizedFormat(value, sizeof value, "%.0f km", feature->getDiameter());
        rows.add("Diameter", value);
    }
    return rows.count();
}
