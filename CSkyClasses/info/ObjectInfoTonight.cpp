// Tonight rows, the Moon's elongation and placing, and whether an object can be seen tonight.
#include "AngleFormats.h"
#include "CatalogNumbers.h"
#include "CDeepSkyObject.h"
#include "CDoubleStar.h"
#include "CObjectInfo.h"
#include "Constellations.h"
#include "CPlanet.h"
#include "CSkyDatabase.h"
#include "CSkyMechanics.h"
#include "CStar.h"
#include "DeepSkyDesignations.h"
#include "EngineStrings.h"
#include "LunarTheory.h"
#include "ObserverState.h"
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

namespace {

// Astronomical dusk and dawn of the last chart date asked about.
struct NightCache {
    // NaN equals nothing, so the first question always fills the cache. The struct is shared by
    // all CObjectInfo objects in the program.
    double jd = NAN, dusk = INFINITY, dawn = INFINITY;
} gNight;

// Reads the position as it stands, so computeObject has to run first for the current date. Callers
// treat the result as a vector in the fundamental frame and convert it from there.
Vector3 DirectionOfObjectInfoTonight(CSkyObject* object)
{
    double p[3] = {INFINITY, INFINITY, INFINITY};
    object->getPosition(p);
    return {p[0], p[1], p[2]};
}

// "%.0f° %s": degrees and the short compass point.
void AzimuthText(char* buffer, size_t size, double azimuth)
{
    // The returned name is owned here and freed below; a null name prints as an empty string.
    char* compass = CompassPointName(true, azimuth);
    snprintf(buffer, size, "%.0f° %s", NormalizeAngle2Pi(azimuth) * kRadToDeg, compass ? compass : "");
    free(compass);
}

// Above one arcminute the size is shown in arcminutes, otherwise in arcseconds: 0.5 arcminutes
// gives 30.0\". Callers pass finite values only.
void SizeText(char* buffer, size_t size, double radians)
{
    const double arcmin = radians * kRadToDeg * 60.0;
    if (arcmin > 1.0)
        snprintf(buffer, size, "%.1f'", arcmin);
    else
        snprintf(buffer, size, "%.1f\"", arcmin * 60.0);
}

// The declination test: can the object reach the altitude m from latitude phi at all?
bool CanReach(double dec, double phi, double m)
{
    // North of the equator the culmination altitude towards the south is 90° - phi + dec, and
    // requiring at least m gives the first bound; the second is its mirror image. At latitude 50°
    // with m = 20° the declination must be -20° or more, at latitude -30° it must be 40° or less.
    return phi >= 0 ? dec >= phi - kHalfPi + m : dec <= phi + kHalfPi - m;
}

}  // namespace

// Tells whether the object stands above m, in radians, at some time of the astronomical night. The
// cheap declination test comes first, and only objects that pass it cost a rise and set search.
bool CObjectInfo::isObjectObservable(CSkyObject* object, double m)
{
    if (!object || !sky_) return false;
    if (!(gNight.jd == sky_->julianDate())) {
        double a, s, b;
        // Only the Sun's set and the rise after it are kept, taken at the astronomical twilight
        // altitude; they are the dusk and dawn of the cached night.
        sky_->sunRiseSetAround(&a, &s, &b, kAstronomicalTwilightAltitude);
        gNight = {sky_->julianDate(), s, b};
    }
    sky_->computeObject(object);
    Vector3 e, direction = DirectionOfObjectInfoTonight(object);
    // The declination test compares with the latitude, so the direction must be in equatorial
    // coordinates.
    sky_->convertVector(kCoordFundamental, kCoordEquatorial, &direction, &e);
    double ra, dec, r;
    CartesianToSpherical(&e, &ra, &dec, &r);
    if (!CanReach(dec, sky_->latitude(), m)) return false;
    if (!std::isfinite(gNight.dawn)) return true;  // no astronomical night: reaching m is enough
    RiseSetSearch search{ObserverState(*sky_)};
    // These are the crossings of altitude m, not of the horizon.
    const double rise = search.findForNight(object, kEventRise, m);
    const double set = search.findForNight(object, kEventSet, m);
    // With the set after the rise, the object is up in one stretch, which must overlap the night:
    // with dusk 0.3 and dawn 0.7, a stretch from 0.1 to 0.25 fails. Otherwise it is up before the
    // set and again after the rise, and either part reaching into the night is enough.
    if (set > rise) return rise < gNight.dawn && set > gNight.dusk;
    return rise < gNight.dawn || set > gNight.dusk;
}

// Returns the Moon's ecliptic longitude minus the Sun's, from 0 to 2 pi, so 180° is full moon. A
// Moon at 10° and a Sun at 350° differ by -340°, which becomes 20°. The phase name is written
// before the checks, so the buffer is filled even when INFINITY is returned; a null buffer skips
// it.
double CObjectInfo::getMoonElongation(CSkyObject* moon, char* buffer, size_t size)
{
    if (buffer && size > 0) SafeStrCopy(buffer, GetMoonPhaseName(sky_->julianDate()), size);
    CPlanet* sun = sky_->database() ? sky_->database()->getSun() : nullptr;
    if (!moon || !sun) return INFINITY;
    // Both bodies are computed here, so that their longitudes belong to the same chart date.
    sky_->computeObject(moon);
    sky_->computeObject(sun);
    Vector3 m = DirectionOfObjectInfoTonight(moon), s = DirectionOfObjectInfoTonight(sun);
    sky_->convertVector(kCoordFundamental, kCoordEcliptic, &m, &m);
    sky_->convertVector(kCoordFundamental, kCoordEcliptic, &s, &s);
    double lm, bm, ls, bs, r;
    CartesianToSpherical(&m, &lm, &bm, &r);
    CartesianToSpherical(&s, &ls, &bs, &r);
    return NormalizeAngle2Pi(lm - ls);
}

// Needs the Sun down, the Moon up and the Moon at least 27° from new on either side; 333° is 360°
// - 27°.
bool CObjectInfo::isMoonWellPlaced()
{
    CSkyDatabase* database = sky_->database();
    CPlanet* moon = database ? database->getMoon() : nullptr;
    CPlanet* sun = database ? database->getSun() : nullptr;
    if (!moon || !sun) return false;
    if (sky_->altitude(sun) > 0.0 || sky_->altitude(moon) <= 0.0) return false;
    const double degrees = getMoonElongation(moon, nullptr, 0) * kRadToDeg;
    return degrees >= 27.0 && degrees <= 333.0;
}

// The object must have been computed already. Fields without a value are left alone, so the caller
// has to clear the row beforehand if it holds old texts.
void CObjectInfo::fillPositionTexts(CSkyObject* object, BasicObjectInfo* row)
{
    const Vector3 direction = DirectionOfObjectInfoTonight(object);
    const int number = GetConstellationAtPosition(&direction);
    // Constellation numbers start at 1 and the name tables at 0; a number of 0 or less leaves both
    // texts untouched.
    if (number > 0) {
        SafeStrCopy(row->constellation, GetConstellationName(number - 1), sizeof row->constellation);
        SafeStrCopy(row->constellationAbb, GetConstellationAbbreviation(number - 1), sizeof row->constellationAbb);
    }
    Vector3 v;
    double lon, lat, r;
    sky_->convertVector(kCoordFundamental, kCoordEquatorial, &direction, &v);
    CartesianToSpherical(&v, &lon, &lat, &r);
    FormatHours(2, row->ra, sizeof row->ra, lon);
    FormatDegrees2(6, row->dec, sizeof row->dec, lat);
    // The same variables now take the horizon direction, so the right ascension and declination
    // texts must be finished before this.
    sky_->convertVector(kCoordFundamental, kCoordHorizon, &direction, &v);
    CartesianToSpherical(&v, &lon, &lat, &r);
    AzimuthText(row->azm, sizeof row->azm, lon);
    snprintf(row->alt, sizeof row->alt, "%+.0f°", lat * kRadToDeg);
    if (std::isfinite(object->getMagnitude())) snprintf(row->mag, sizeof row->mag, "%+.1f", object->getMagnitude());
}

// Keeps the instants as numbers beside their texts, so that later code can compare them without
// parsing.
void CObjectInfo::fillRiseSetTexts(CSkyObject* object, BasicObjectInfo* row)
{
    RiseSetSearch search{ObserverState(*sky_)};
    row->riseJD = getRiseSetTime(search, object, kEventRise);
    row->transitJD = getRiseSetTime(search, object, kEventTransit);
    row->setJD = getRiseSetTime(search, object, kEventSet);
    sky_->formatDateTime(row->rise, sizeof row->rise, sky_->timeFormat(), row->riseJD);
    sky_->formatDateTime(row->transit, sizeof row->transit, sky_->timeFormat(), row->transitJD);
    sky_->formatDateTime(row->set, sizeof row->set, sky_->timeFormat(), row->setJD);
}

// The row is cleared before the body is checked, so a call with an object that is no solar-system
// body still leaves a valid empty row. The span from start to end is used for satellite times, and
// start is also where the Moon's phases are looked up.
void CObjectInfo::fillSolarSystemBasicInfo(CSkyObject* object, BasicObjectInfo* row, double start, double end)
{
    if (!row) return;
    memset(row, 0, sizeof *row);
    ClearSkyObjectID(&row->objectID);
    // After the memset these would be 0, which is a valid Julian date; INFINITY says that there is
    // no event.
    row->riseJD = row->setJD = row->transitJD = row->flareJD = INFINITY;
    CPlanet* body = AsPlanet(object);
    if (!body || !sky_) return;
    if (sky_->database()) sky_->database()->findSkyObjectIDOfObject(object, &row->objectID);
    sky_->computeObject(object);
    fillPositionTexts(object, row);
    const double distance = body->getDistance();
    // The limit is one million kilometres in AU. Nearer bodies are shown in kilometres, so the
    // Moon at about 384,400 km does not read as 0.00 AU.
    if (distance >= 0.0066845871535470384)
        snprintf(row->dist, sizeof row->dist, "%.2f AU", distance);
    else if (std::isfinite(distance))
        snprintf(row->dist, sizeof row->dist, "%.0f km", distance * kKmPerAU);
    if (std::isfinite(body->getAngularDiameter())) SizeText(row->size, sizeof row->size, body->getAngularDiameter());
    // The Moon shows its phase name here where other bodies show a percentage; the returned
    // elongation is not needed.
    if (IsMoonObject(object))
        getMoonElongation(object, row->illum, sizeof row->illum);
    else if (std::isfinite(body->getIlluminatedFraction()))
        snprintf(row->illum, sizeof row->illum, "%.0f%%", body->getIlluminatedFraction() * 100.0);
    if (CSkyObject::getType(object) == kTypeSatellite)
        fillSatelliteTimes(object, row, start, end);
    else
        fillRiseSetTexts(object, row);
    if (IsSunObject(object)) {
        const ObserverState observer(*sky_);
        RiseSetSearch search{observer};
        // The night's: its evening's dusk and its morning's dawn.
        const double night = settings_.riseSetForNight ? nightStart(observer) : start;
        // With the night setting, the search for dawn begins half a day after the one for dusk, so
        // that it finds the morning that follows this evening. Without it both searches begin at
        // start.
        const double dawn = search.find(object, kEventRise, kAstronomicalTwilightAltitude,
                                        settings_.riseSetForNight ? night + 0.5 : start);
        const double dusk = search.find(object, kEventSet, kAstronomicalTwilightAltitude, night);
        sky_->formatDateTime(row->dawn, sizeof row->dawn, sky_->timeFormat(), dawn);
        sky_->formatDateTime(row->dusk, sizeof row->dusk, sky_->timeFormat(), dusk);
    }
    if (IsMoonObject(object)) {
        sky_->formatDateTime(row->newmoon, sizeof row->newmoon, "%b %d", MoonPhaseTime(0, start));
        sky_->formatDateTime(row->fullmoon, sizeof row->fullmoon, "%b %d", MoonPhaseTime(2, start));
    }
}

// Unlike fillSolarSystemBasicInfo this does not clear the row; fillDeepSkyTonightInfo does so
// before it calls.
void CObjectInfo::fillStarBasicInfo(CSkyObject* object, BasicObjectInfo* row)
{
    const int type = CSkyObject::getType(object);
    if (!row || !object || !sky_ || !IsStarLikeType(type)) return;
    sky_->computeObject(object);
    fillPositionTexts(object, row);
    // The factor turns parsecs into light years. One decimal is shown below 100 parsecs: 10
    // parsecs give 32.6 ly, 200 give 652 ly.
    const double lightYears = static_cast<CStar*>(object)->getStarDistance() * 3.261563761906712;
    if (std::isfinite(lightYears))
        snprintf(row->dist, sizeof row->dist, lightYears < 326.1563761906712 ? "%.1f ly" : "%.0f ly", lightYears);
    double size = 0;
    // Deep-sky objects use their larger axis and double stars their separation, both turned from
    // arcseconds into the radians that SizeText expects.
    if (IsDeepSkyType(type))
        size = static_cast<CDeepSkyObject*>(object)->getMajorSize() * kArcsecToRad;
    else if (CDoubleStar* pair = IsDoubleStarType(type) ? AsDoubleStar(object) : nullptr)
        size = pair->getSeparation() * kArcsecToRad;
    if (std::isfinite(size)) SizeText(row->size, sizeof row->size, size);
    fillRiseSetTexts(object, row);
}

// Searches the night around J minute by minute for the time above m, in radians, between the civil
// twilights. The duration is in seconds. The output pointers may be null; best is preset to
// INFINITY, while start and end are written only once a time is found, so check the return value
// before reading them.
bool CObjectInfo::getImagingWindow(CSkyObject* object, double* best, double* start, double* end, double m,
                                   double duration, double J)
{
    if (best) *best = INFINITY;
    CPlanet* sun = sky_ && sky_->database() ? sky_->database()->getSun() : nullptr;
    if (!object || !sun) return false;
    sky_->computeObject(object);
    Vector3 e, direction = DirectionOfObjectInfoTonight(object);
    sky_->convertVector(kCoordFundamental, kCoordEquatorial, &direction, &e);
    double ra, dec, r;
    CartesianToSpherical(&e, &ra, &dec, &r);
    const double lon = sky_->longitude(), lat = sky_->latitude();
    if (!CanReach(dec, lat, m)) return false;

    const double saved = sky_->julianDate();
    const double civil = -6.0 * kDegToRad;
    // The Sun's civil twilight on the local day of another instant, for the chart's observer.
    const ObserverState observer(*sky_);
    RiseSetSearch search(observer);
    auto twilight = [&](double day, int kind) {
        return search.find(sun, kind, civil, observer.at(day).localDayStart());
    };
    double dawn = twilight(J, kEventRise), dusk = twilight(J, kEventSet);
    // At least one twilight is missing on this day. If the Sun altitude in the settings is above
    // -6° there is no darkness to use; otherwise the search runs from the chart's date, or up to
    // one day after it, in place of the missing event.
    if (dawn == -INFINITY || dusk == INFINITY || !std::isfinite(dawn) || !std::isfinite(dusk)) {
        if (settings_.sunAltitudeDegrees > -6.0f) return false;
        if (!std::isfinite(dawn)) dawn = saved + 1;
        if (!std::isfinite(dusk)) dusk = saved;
    } else if (dawn < dusk) {
        if (J > dawn)
            dawn = twilight(J + 1, kEventRise);
        else
            dusk = twilight(J - 1, kEventSet);
    }
    const double minute = kDaysPerMinute;
    // The search never begins before the chart's date, and an exposure begun at last ends exactly
    // at dawn: a duration of 3600 moves it one hour earlier. If last falls before first, the loop
    // does not run and the result is false.
    const double first = std::max(saved, dusk), last = dawn - duration / 86400.0;
    // Right ascension and declination stay at their values for the chart's date; only the time
    // changes.
    auto altitudeAt = [&](double t) {
        double az, alt;
        EquatorialToHorizontal(&az, &alt, ra, dec, lon, lat, t);
        return alt;
    };
    bool found = false;
    // Below every accepted altitude, so the first minute above m always sets best too.
    double highest = m - 1;
    for (double t = first; t <= last; t += minute) {
        const double alt = altitudeAt(t);
        if (!found) {
            if (alt <= m) continue;
            found = true;
            if (start) *start = t;
        }
        if (alt > highest) {
            highest = alt;
            if (best) *best = t;
        } else if (alt < highest) {
            // The altitude has begun to fall, so the previous maximum is the best time. An object
            // already sinking at the first accepted minute has best equal to start.
            break;
        }
    }
    if (end && found) {
        // Scans backwards, so the first hit is the latest one. Because last already allows for the
        // duration, this is the latest time to begin, not the end of the exposure.
        for (double t = last; t > first; t -= minute) {
            if (altitudeAt(t) > m) {
                *end = t;
                break;
            }
        }
    }
    return found;
}

// The buffers are one block of count slots of size bytes, slot k beginning at k * size. Catalogue
// numbers fill the first slots and names the rest; the return value is how many were filled.
int CObjectInfo::getObjectDesignations(CSkyObject* object, char* buffers, int count, size_t size)
{
    if (!object || !buffers || count <= 0 || size == 0) return 0;
    // Has to exist before the first text is fetched and stays in force until the function returns.
    EnglishLanguageScope english;
    const int type = CSkyObject::getType(object);
    // These objects have no catalogue numbers to list, so their name is the only designation.
    if (IsSolarSystemType(type) || type == kTypeConstellation || type == kTypeAsterism || type == kTypeMeteorShower) {
        SafeStrCopy(buffers, object->getNameText(), size);
        return 1;
    }
    if (!IsStarLikeType(type)) return 0;
    CStar* star = static_cast<CStar*>(object);
    int filled = 0;
    int64_t numbers[8];
    // The clamp keeps the loop inside numbers even if the reported count is larger than the array;
    // a zero entry ends the list early.
    const int numberCount = std::min(star->getCatalogNumbers(numbers, 8), 8);
    for (int i = 0; i < numberCount && filled < count && numbers[i] != 0; i++) {
        char* out = buffers + filled * size;
        if (IsDeepSkyType(type)) {
            FormatDeepSkyCatalogNumber(numbers[i], out, size, false);
        } else {
            const Vector3 position = DirectionOfObjectInfoTonight(object);
            FormatStarCatalogNumber(numbers[i], &position, out, size, false);
        }
        filled++;
    }
    const char* names[8];
    const int nameCount = std::min(star->getNames(names, 8), 8);
    for (int i = 0; i < nameCount && filled < count && names[i] && *names[i]; i++)
        SafeStrCopy(buffers + (filled++) * size, names[i], size);
    return filled;
}
