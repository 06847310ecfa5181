// Earth satellites in the object information and the tonight rows: their passes over the
// observer, their apparent motion, the first good pass of a night, the flares of every
// flare-capable satellite of the database and the rows the local notifications announce.
#include "AngleFormats.h"
#include "CEventSearchContext.h"
#include "CObjectInfo.h"
#include "CPlanet.h"
#include "CSatellite.h"
#include "CSkyDatabase.h"
#include "CSkyDataFile.h"
#include "CSkyDataRegion.h"
#include "CSkyMechanics.h"
#include "EngineStrings.h"
#include "ObjectInfoRows.h"
#include "Reductions.h"
#include "SatelliteFlares.h"
#include "SkyConstants.h"
#include "SkyMath.h"
#include "SkyObjects.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr double kDegreeObjectInfoSatellites = kDegToRad;
// The Sun must be at least this far below the horizon for a pass or a flare to count as seen in a
// dark sky.
constexpr double kSixDegrees = 6.0 * kDegToRad;
// The least height of a pass or flare that fillSatelliteTimes and fillSatelliteRows accept.
constexpr double kTenDegrees = 10.0 * kDegToRad;

// The passes of the last satellite described, with what they were searched for: the chart's
// time, the satellite, the place and the altitude threshold.
struct PassCache {
    // Starts out with NaN, which equals nothing, so the first request always leads to a search.
    SatelliteSearchKey key;
    double threshold = NAN;
    int count = 0;
    // The size must match the limit that satellitePassRows hands to FindObjectEvent.
    ObjectPass passes[32];
} gPassCache;

// A pass is lit when the satellite leaves the Earth's shadow before it sets or enters it after
// it rises, or never enters it.
bool PassIsLit(const ObjectPass& p)
{
    // Only a pass that is in shadow at its rise and still in shadow at its set fails all the
    // tests. If it rises at 20:00 and the shadow lasts from 20:00 to 20:04, it is lit when it sets
    // at 20:06 and dark when it sets at 20:03.
    return !std::isfinite(p.shadowStartJD) || p.shadowStartJD > p.riseJD || p.shadowEndJD < p.setJD;
}

// "%.0f° %s": whole degrees and the short compass point.
void DegreesAndCompass(char* buffer, size_t size, double azimuth)
{
    char* compass = CompassPointName(true, azimuth);
    // Bringing the azimuth into a full circle first makes -10° read as 350°.
    snprintf(buffer, size, "%.0f° %s", NormalizeAngle2Pi(azimuth) / kDegreeObjectInfoSatellites,
             compass ? compass : "");
    // The compass text belongs to the caller and has to be freed. Freeing null does nothing, so
    // the fallback above needs no case of its own.
    free(compass);
}

}  // namespace

int CompareSatelliteFlareTimes(const void* a, const void* b)
{
    const double x = static_cast<const SatelliteFlare*>(a)->julianDate;
    const double y = static_cast<const SatelliteFlare*>(b)->julianDate;
    // Compares and does not subtract: the difference of two flares on one day is a fraction, which
    // would become 0 as an int and make them look equal.
    return x < y ? -1 : x > y ? 1 : 0;
}

void CObjectInfo::satelliteMotionRows(CSkyObject* object, Rows& rows)
{
    // Rates seen from the observer, per second: right ascension in hours, angles in degrees.
    ApparentMotion m;
    // Without a motion the section is left out entirely, heading included.
    if (!apparentMotion(object, &m)) return;
    // The computed rates are per day; this factor brings each one to seconds.
    constexpr double kPerSecond = 1.0 / 86400.0;
    const double year = JulianDateToYear(sky_->epochInUse());
    char label[128], value[kInfoValueSize];
    rows.heading("Apparent Motion");
    LocalizedFormat(label, sizeof label, "R.A. (%.1f)", year);
    LocalizedFormat(value, sizeof value, "%+.4f h/sec", m.dra * kRadToHour * kPerSecond);
    // The label is already translated and formatted, so it must not go through the translation
    // again.
    rows.addRaw(label, value);
    LocalizedFormat(label, sizeof label, "Dec. (%.1f)", year);
    LocalizedFormat(value, sizeof value, "%+.3f °/sec", m.ddec / kDegreeObjectInfoSatellites * kPerSecond);
    rows.addRaw(label, value);
    // Circles of declination shrink toward the poles, so the change in right ascension is scaled
    // to a true angle on the sky: at declination 60° one degree counts as half a degree.
    const double east = m.dra * std::cos(m.dec);
    LocalizedFormat(label, sizeof label, "Total (%.1f)", year);
    // The direction is measured from north through east, since the eastward part comes first: due
    // north is 0° and due east 90°.
    LocalizedFormat(value, sizeof value, "%.3f °/sec @ %.1f°",
                    std::hypot(east, m.ddec) / kDegreeObjectInfoSatellites * kPerSecond,
                    Atan2Positive(east, m.ddec) / kDegreeObjectInfoSatellites);
    rows.addRaw(label, value);
    // From AU per day to kilometers per second: 0.001 AU per day reads as +1.731. The sign is
    // always shown, and plus means that the distance grows.
    LocalizedFormat(value, sizeof value, "%+.3f km/sec", m.dr * kKmPerAU * kPerSecond);
    rows.add("Radial Velocity", value);
    LocalizedFormat(value, sizeof value, "%+.3f °/sec", m.daz / kDegreeObjectInfoSatellites * kPerSecond);
    rows.add("Azimuth", value);
    LocalizedFormat(value, sizeof value, "%+.3f °/sec", m.dalt / kDegreeObjectInfoSatellites * kPerSecond);
    rows.add("Elevation", value);
}

void CObjectInfo::satellitePassRows(CSkyObject* object, Rows& rows, int level)
{
    CPlanet* satellite = AsPlanet(object);
    if (!satellite) return;
    // The passes of the next day above the horizon the chart draws; with refraction on, the
    // geometric altitude that appears at that horizon.
    const double jd = sky_->julianDate();
    const double threshold = geometricHorizon();
    PassCache& cache = gPassCache;
    const SatelliteSearchKey asked{jd, satellite->getNumber(), sky_->longitude(), sky_->latitude()};
    // The threshold is compared apart from the key, because another horizon changes the rise and
    // set times of the same satellite.
    if (!cache.key.holds(asked) || cache.threshold != threshold) {
        cache.count = FindObjectEvent(sky_, object, cache.passes, 32, jd, jd + 1, threshold);
        // The key is stored only with a new search, never on a reuse. A running chart therefore
        // cannot creep ahead minute by minute on old passes; once it is more than a minute from
        // the stored time, it searches again.
        cache.key = asked;
        cache.threshold = threshold;
    }

    // The labels give the horizon to a tenth of a degree, so one within 0.05° of zero counts as
    // the plain horizon.
    const bool raised = std::fabs(settings_.horizonAltitude) > (0.05 * kDegToRad);
    const double horizonDegrees = settings_.horizonAltitude / kDegreeObjectInfoSatellites;
    if (cache.count == 0) {
        // Asked only when no pass was found: a satellite with a period within 0.05 of a day that
        // neither rises nor sets is taken as geostationary.
        if (std::fabs(satellite->getOrbitalPeriod() - 1.0) < 0.05) {
            rows.add("Transits", LocalizeEngineString("Geostationary"));
        } else if (raised) {
            char label[128];
            LocalizedFormat(label, sizeof label, "Transits above %.1f°", horizonDegrees);
            rows.addRaw(label, "None today");
        } else {
            rows.add("Transits", "None today");
        }
        return;
    }

    const char* sep = rows.separator();
    char riseLabel[128], setLabel[128];
    // The labels are the same for each pass, so they are made once ahead of the loop.
    if (raised) {
        LocalizedFormat(riseLabel, sizeof riseLabel, "Rises above %.1f°", horizonDegrees);
        LocalizedFormat(setLabel, sizeof setLabel, "Sets below %.1f°", horizonDegrees);
    } else {
        SafeStrCopy(riseLabel, LocalizeEngineString("Rises"), sizeof riseLabel);
        SafeStrCopy(setLabel, LocalizeEngineString("Sets"), sizeof setLabel);
    }
    // The buffer is emptied first, so it holds a valid string before the formatter is called.
    auto timeText = [&](char* buffer, size_t size, double when) {
        buffer[0] = 0;
        sky_->formatDateTime(buffer, size, sky_->timeFormat(), when);
    };
    // Time, separator, azimuth and short compass point of a rise or a set.
    auto horizonCrossing = [&](char* value, size_t size, double when, double azimuth) {
        char time[64], angle[64];
        timeText(time, sizeof time, when);
        sky_->formatAz(angle, sizeof angle, azimuth);
        char* compass = CompassPointName(true, azimuth);
        snprintf(value, size, "%s%s%s %s", time, sep, angle, compass ? compass : "");
        free(compass);
    };
    // Further rows would be dropped anyway; stopping here saves formatting them.
    for (int i = 0; i < cache.count && !rows.full(); i++) {
        const ObjectPass& p = cache.passes[i];
        const bool visible = PassIsLit(p) && p.sunAltitude < -kSixDegrees;
        // At level 1 only visible passes are listed, so the section may stay empty even though
        // passes were found.
        if (level == 1 && !visible) continue;
        char title[128], value[kInfoValueSize], time[64], angle[64];
        // The Sun's height picks the first half of the title and visibility the second. With the
        // Sun at -8° a lit pass reads "Twilight Pass - Visible".
        snprintf(title, sizeof title, "%s%s",
                 LocalizeEngineString(p.sunAltitude > 0                               ? "Daylight Pass"
                                      : p.sunAltitude > kAstronomicalTwilightAltitude ? "Twilight Pass"
                                                                                      : "Night Pass"),
                 LocalizeEngineString(visible ? " - Visible" : " - Not Visible"));
        rows.addRaw(nullptr, title);
        value[0] = 0;
        sky_->formatDateTime(value, sizeof value, sky_->dateFormat(), p.riseJD);
        rows.add("Date", value);
        horizonCrossing(value, sizeof value, p.riseJD, p.riseAzimuth);
        rows.addRaw(riseLabel, value, p.riseJD);
        timeText(time, sizeof time, p.culminationJD);
        sky_->formatAlt(angle, sizeof angle, p.culminationAltitude);
        snprintf(value, sizeof value, "%s%s%s%s", time, sep, angle, LocalizeEngineString(" Alt"));
        rows.add("Culminates", value, p.culminationJD);
        horizonCrossing(value, sizeof value, p.setJD, p.setAzimuth);
        rows.addRaw(setLabel, value, p.setJD);
        if (std::isfinite(p.shadowStartJD)) {
            char entry[64], exit[64];
            timeText(entry, sizeof entry, p.shadowStartJD);
            timeText(exit, sizeof exit, p.shadowEndJD);
            // A shadow strictly inside the pass gets both times. After that the tests are for
            // exact equality: a start equal to the rise means the satellite rises in shadow, and
            // an end equal to the set means it stays there.
            if (p.shadowStartJD > p.riseJD && p.shadowEndJD < p.setJD)
                snprintf(value, sizeof value, "%s%s%s", entry, LocalizeEngineString(" to "), exit);
            else if (p.shadowStartJD != p.riseJD)
                snprintf(value, sizeof value, "%s%s", LocalizeEngineString("After "), entry);
            else if (p.shadowEndJD == p.setJD)
                SafeStrCopy(value, LocalizeEngineString("Entire Pass"), sizeof value);
            else
                snprintf(value, sizeof value, "%s%s", LocalizeEngineString("Before "), exit);
            rows.add("Eclipsed", value, p.shadowStartJD);
        }
    }
}

void CObjectInfo::fillSatelliteTimes(CSkyObject* object, BasicObjectInfo* row, double start, double end)
{
    // The first pass of the window worth going out for: a dark sky, at least 10° high, and the
    // satellite sunlit for some of it.
    ObjectPass passes[16];
    // Searches from the true horizon at altitude 0, not from the one the chart draws, which
    // satellitePassRows uses.
    const int n = FindObjectEvent(sky_, object, passes, 16, start, end, 0.0);
    for (int i = 0; i < n; i++) {
        const ObjectPass& p = passes[i];
        if (p.sunAltitude <= -kSixDegrees && p.culminationAltitude >= kTenDegrees && PassIsLit(p)) {
            // If no pass qualifies, the row keeps the times it came in with, and those are
            // formatted below. The caller must have set them.
            row->riseJD = p.riseJD;
            row->transitJD = p.culminationJD;
            row->setJD = p.setJD;
            break;
        }
    }
    sky_->formatDateTime(row->rise, sizeof row->rise, sky_->timeFormat(), row->riseJD);
    sky_->formatDateTime(row->transit, sizeof row->transit, sky_->timeFormat(), row->transitJD);
    sky_->formatDateTime(row->set, sizeof row->set, sky_->timeFormat(), row->setJD);
}

int CObjectInfo::findSatelliteFlares(int maximum, SatelliteFlare* flares, double sunAltitudeLimit,
                                     double lowestAltitude, double faintestMagnitude, double start, double end)
{
    CSkyDatabase* database = sky_ ? sky_->database() : nullptr;
    CSkyDataFile* file = database ? database->getSolarSystemFile() : nullptr;
    CSkyDataRegion* root = file ? file->root() : nullptr;
    if (!root || !flares || maximum <= 0) return 0;
    // The region is loaded on demand. A failed load, or one that leaves it unloaded, counts as no
    // flares.
    if (!root->isLoaded() && (file->loadRegion(root) < 0 || !root->isLoaded())) return 0;
    int count = 0;
    for (uint32_t i = 0; i < root->objectCount() && count < maximum; i++) {
        CSatellite* satellite = AsSatellite(root->object(i));
        if (!satellite || !satellite->hasCategory(25)) continue;
        const char* name = satellite->getNameText();
        if (name && (strstr(name, "[-]") || strstr(name, "[S]"))) continue;  // failed or spare
        SatelliteElements elements;
        satellite->getElements(&elements);
        // Each satellite gets the room that is left, starting at the next free slot: with a
        // maximum of 10 and 4 flares found, it may add 6 from the fifth slot on.
        count += FindSatelliteFlares(&elements, maximum - count, flares + count, sky_->longitude(), sky_->latitude(),
                                     sunAltitudeLimit, lowestAltitude, faintestMagnitude, start, end);
    }
    // The flares were gathered satellite by satellite, so they have to be put in order of time.
    qsort(flares, static_cast<size_t>(count), sizeof *flares, CompareSatelliteFlareTimes);
    return count;
}

// Adds its rows after the count already filled and returns the new total. It uses sky_ without a
// test, which both callers make first.
int CObjectInfo::fillSatelliteRows(BasicObjectInfo* rows, int capacity, int count, int flareLimit)
{
    CSkyDatabase* database = sky_->database();
    if (!database) return count;
    const double jd = sky_->julianDate();
    static const int kAnnounced[4] = {25544, 20580, 37820, 50463};
    for (int number : kAnnounced) {
        if (count >= capacity) return count;
        CPlanet* satellite = database->findSatelliteByNumber(number);
        // A satellite missing from the database takes up no row.
        if (!satellite) continue;
        sky_->computeSolarSystemObject(satellite);
        fillSolarSystemBasicInfo(satellite, &rows[count++], jd, jd + 1);
    }
    if (count >= capacity) return count;
    SatelliteFlare flares[10];
    // The limit is held to the size of the local array, whatever the caller asks for. Flares count
    // from 10° up, with the Sun 6° down and a magnitude of 0.0 as the faintest.
    const int found = findSatelliteFlares(std::min(flareLimit, 10), flares, -kSixDegrees, kTenDegrees, 0.0, jd, jd + 1);
    for (int i = 0; i < found && count < capacity; i++) {
        const SatelliteFlare& flare = flares[i];
        CPlanet* satellite = database->findSatelliteByNumber(flare.catalogueNumber);
        if (!satellite) continue;
        sky_->computeSolarSystemObject(satellite);
        BasicObjectInfo* row = &rows[count++];
        // The window reaches 0.02 days, about 29 minutes, to either side, so the row's rise and
        // set are looked for around the flare and not over the whole day.
        fillSolarSystemBasicInfo(satellite, row, flare.julianDate - 0.02, flare.julianDate + 0.02);
        sky_->formatDateTime(row->flare, sizeof row->flare, sky_->timeFormat(), flare.julianDate);
        snprintf(row->flaremag, sizeof row->flaremag, "%+.1f", flare.magnitude);
        snprintf(row->flarealt, sizeof row->flarealt, "%+.0f°", flare.elevation / kDegreeObjectInfoSatellites);
        DegreesAndCompass(row->flareazm, sizeof row->flareazm, flare.azimuth);
        row->flareJD = flare.julianDate;
    }
    return count;
}

int CObjectInfo::fillNotificationObjectsInfo(BasicObjectInfo* rows, int capacity)
{
    CSkyDatabase* database = sky_ ? sky_->database() : nullptr;
    if (!rows || !database) return 0;
    const double jd = sky_->julianDate();
    // The Sun, the Moon, then the planets outward without the Earth.
    static const int kBodies[10] = {0, 301, 1, 2, 4, 5, 6, 7, 8, 9};
    int count = 0;
    for (int number : kBodies) {
        // Checked before each write, so a capacity of zero or less writes nothing.
        if (count >= capacity) return count;
        CPlanet* body = database->findPlanetByNumber(number);
        if (!body) continue;
        sky_->computeSolarSystemObject(body);
        fillSolarSystemBasicInfo(body, &rows[count++], jd, jd + 1);
    }
    // The satellites continue after the planets in the same array, with at most three flares;
    // fillSatellitePassInfo starts at row 0 and allows ten.
    return fillSatelliteRows(rows, capacity, count, 3);
}

int CObjectInfo::fillSatellitePassInfo(BasicObjectInfo* rows, int capacity)
{
    if (!rows || !sky_ || !sky_->database()) return 0;
    return fillSatelliteRows(rows, capacity, 0, 10);
}
