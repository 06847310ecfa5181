// The texts the interface shows about one sky object: its label, its one-line summary, its rise,
// transit and set times, the labelled rows of the object information screen and the HTML page
// composed when no written description exists. The chart owns the settings these read (horizon,
// orbit mode, name switches, the previous selection) and hands them over in ObjectInfoSettings;
// time, place, formats and positions come from the sky mechanics the object is computed with.
// Main thread only: the significant-digit buffers and the satellite pass cache are engine-wide.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>

#include "SkyObjectID.h"

class ObserverState;
class RiseSetSearch;

class CSkyMechanics;
class CSkyObject;
class CPlanet;
class CStar;
struct Vector3;
// Earth satellites
struct SatelliteFlare;

// One row of object information. A row with a null label opens a group whose title is the value.
// Both texts are malloc'ed copies owned by the row until FreeObjectInfoStrings.
struct SkyObjectInfoString {
    char* pLabel;
    char* pValue;
    double jd;  // the instant the row stands for; +infinity when none
};

// The capacity every caller passes.
constexpr int kObjectInfoCapacity = 255;

// Copies of label and value (null stays null); jd +infinity, or the given date.
void SetObjectInfoString(SkyObjectInfoString* row, const char* label, const char* value);
void SetObjectInfoStringWithJD(SkyObjectInfoString* row, const char* label, const char* value, double jd);
// Releases the texts of the first count rows; the array stays the caller's.
void FreeObjectInfoStrings(SkyObjectInfoString* rows, int count);

// x to n + 1 significant digits, printed with max(n - e, 0) decimals where e = floor(log10 |x|):
// 2 gives 12.3, 4.37 and 1230. Returns buffer.
char* FormatSignificantDigits(char* buffer, size_t size, int n, double x);

// The Moon's age in days since the last new moon (Universal Time), and its phase name for a
// Julian date in one static buffer that the next call overwrites.
double GetMoonAge(double jd);
const char* GetMoonPhaseName(double jd);

// The class code of a variability type abbreviation ("EA", "DCEP" ...); 0 when not in the table.
int VariableStarTypeCode(const char* type);

// The label of an object under the chart's name switches; writes nothing when the object has
// neither a usable name nor a number.
void FormatObjectLabel(CSkyObject* object, char* buffer, size_t size, int designationFlag, bool starProperNames,
                       bool deepSkyProperNames, bool constellationAbbreviations);

// Earth satellites: the order of flares by time for qsort (-1, 0, +1).
int CompareSatelliteFlareTimes(const void* a, const void* b);

// HTML text: &, <, >, " and ' become entities. Returns the length the escaped text needs; the
// buffer gets as much as fits, cut between entities and always terminated.
size_t EscapeHTML(char* buffer, size_t size, const char* text);
// The style sheets of the application bundle that a page may switch to.
bool IsBundleStyleSheet(const char* name);

// One row of the tonight lists: fixed-size texts, empty when not set (the record is zeroed first).
struct BasicObjectInfo {
    SkyObjectID objectID;
    int8_t viewability;
    char type[32];
    char constellation[32];
    char constellationAbb[16];
    char ra[32], dec[32], azm[32], alt[32];
    char mag[32], dist[32], size[32], illum[32];
    char rise[32], transit[32], set[32];
    char dawn[32], dusk[32];
    char newmoon[32], fullmoon[32];
    char flare[32], flaremag[32], flarealt[32], flareazm[32];
    double riseJD, setJD, transitJD, flareJD;
};

struct ObjectInfoSettings {
    double horizonAltitude = 0.0;  // radians
    bool orbitMode = false;
    bool showStarProperNames = true;
    bool showDeepSkyProperNames = true;
    bool showConstellationAbbreviations = false;
    bool recompute = false;
    // Rise, set and twilight of the night that begins this evening (nightStart) instead of the
    // local calendar day: the tonight screen's and the observing planner's rows.
    bool riseSetForNight = false;
    float sunAltitudeDegrees = 0.0f;  // the Sun's altitude of the last frame
    // The selection before the current one; empty when there was none.
    SkyObjectID previousSelected = {0xFFFF, 0xFFFFFFFF, 0xFFFF, 0, {0}, 0};
    // Whether a spacecraft has a trajectory or orbit to place it with; none: it never has.
    std::function<bool(CSkyObject*)> spacecraftHasOrbit;
};

class CObjectInfo {
public:
    CObjectInfo(CSkyMechanics* sky, const ObjectInfoSettings& settings) : sky_(sky), settings_(settings) {}

    void getObjectLabel(CSkyObject* object, char* buffer, size_t size, int designationFlag) const;
    // Rise (-1), transit (0) or set (+1) with refraction and, for bodies, the upper limb; the
    // Earth outside orbit mode has none (+infinity).
    double getRiseSetTime(CSkyObject* object, int event);
    // The same from a search made once for the chart's observer, for an object asked several times.
    // With riseSetForNight, the event inside the day from nightStart, but the Sun's rising, which
    // is that of the next morning.
    double getRiseSetTime(RiseSetSearch& search, CSkyObject* object, int event);
    // The start of the observer's night that begins this evening (the night under way before
    // sunrise): the latest sunrise at or before the instant; without one (polar day or night),
    // the latest local noon.
    static double nightStart(const ObserverState& observer);
    // Magnitude prefix, type, constellation or primary, optionally the rise and set line; 1 when
    // the object stands above the horizon (always in orbit mode).
    int getObjectSummary(CSkyObject* object, char* buffer, size_t size, bool magnitudePrefix, bool abbreviation,
                         bool riseSetLine);

    // The rows of one object, never more than capacity; the number written.
    int buildObjectInfo(CSkyObject* object, SkyObjectInfoString* rows, int capacity, bool portrait, int level);
    int buildMeteorShowerInfo(CSkyObject* object, SkyObjectInfoString* rows, int capacity, bool portrait, int level);
    int buildFeatureInfo(CSkyObject* object, SkyObjectInfoString* rows, int capacity, bool portrait, int level);
    int buildSolarSystemInfo(CSkyObject* object, SkyObjectInfoString* rows, int capacity, bool portrait, int level);
    int buildSatelliteInfo(CSkyObject* object, SkyObjectInfoString* rows, int capacity, bool portrait, int level);

    // The composed page; 1 when written, 0 (buffer untouched) without an object or buffer.
    int buildObjectInfoHTML(CSkyObject* object, char* buffer, size_t size, bool nightVision);

    // Whether the object reaches the minimum altitude (radians) while the sky is astronomically
    // dark tonight; with no astronomical night, whether it can reach that altitude at all.
    bool isObjectObservable(CSkyObject* object, double minimumAltitude);
    // The window of the night after the day J (Julian date) in which the object stands above the
    // minimum altitude for the given duration (seconds): its first minute, the last minute it can
    // start, and the minute of its highest altitude; each output may be null. The chart's time is
    // put back before it returns.
    bool getImagingWindow(CSkyObject* object, double* best, double* start, double* end, double minimumAltitude,
                          double duration, double J);
    // The same for the object of an ID, resolved through the database; an ID that does not
    // resolve writes nothing and returns 0, false (with best +infinity), or nothing.
    int getObjectSummaryForID(const SkyObjectID* id, char* buffer, size_t size, bool magnitudePrefix, bool abbreviation,
                              bool riseSetLine);
    void getObjectLabelForID(const SkyObjectID* id, char* buffer, size_t size, int designationFlag) const;
    bool isObservableID(const SkyObjectID* id, double minimumAltitude);
    bool getImagingWindowForID(const SkyObjectID* id, double* best, double* start, double* end, double minimumAltitude,
                               double duration, double J);
    // The object's designations in English, one a buffer (count buffers of size bytes each, one
    // after the other): catalogue numbers first, then names; the number filled.
    int getObjectDesignations(CSkyObject* object, char* buffers, int count, size_t size);
    // The Moon's elongation east of the Sun in [0, 2 pi); with a buffer, also its phase name.
    double getMoonElongation(CSkyObject* moon, char* buffer, size_t size);
    // The Sun below the horizon, the Moon above it and 27° to 333° from the Sun.
    bool isMoonWellPlaced();
    // Tonight rows of a solar-system body over the window [start, end], and of a star or
    // deep-sky object (the row is not zeroed and keeps its objectID).
    void fillSolarSystemBasicInfo(CSkyObject* object, BasicObjectInfo* row, double start, double end);
    void fillStarBasicInfo(CSkyObject* object, BasicObjectInfo* row);

    // ---- Earth satellites (ObjectInfoSatellites.cpp): flares of the whole database and the rows
    // the local notifications announce.
    // Flares of the database's flare-capable satellites (category 25, names without "[-]" or
    // "[S]") seen from the chart's place between two Julian dates (UT), satellite after satellite
    // until maximum are found, then sorted by time; the number written.
    int findSatelliteFlares(int maximum, SatelliteFlare* flares, double sunAltitudeLimit, double lowestAltitude,
                            double faintestMagnitude, double start, double end);
    // Rows of the Sun, Moon and planets, then of the announced satellites, then of up to three
    // flares, for the day from the chart's time; the number written, never more than capacity.
    int fillNotificationObjectsInfo(BasicObjectInfo* rows, int capacity);
    // The satellite and flare rows alone, with up to ten flares.
    int fillSatellitePassInfo(BasicObjectInfo* rows, int capacity);

    // The date of the next solar longitude (radians) inside [start, end], else +infinity.
    static double FindSolarLongitudeDate(double longitude, double start, double end);

    // ---- Tonight lists: object lists built from the bright solar-system bodies and the
    // built-in best-objects and highlight tables, kept when they can be seen tonight (minimum
    // altitude in radians), in candidate order, at most capacity; the number of IDs written.
    // The tonight rows are made from them. Each leaves the database's search filter reset.
    int getTonightsBestList(int level, SkyObjectID* ids, int capacity, double minimumAltitude);
    int getVisiblePlanetsList(int level, SkyObjectID* ids, int capacity, double minimumAltitude);
    int getVisibleDeepSkyList(int level, SkyObjectID* ids, int capacity, double minimumAltitude);
    // The phone-dock highlights of the edition mask in the sky now (by night between 20° and 70°
    // high; by day those observable tonight above 20°); bit 2 adds the bright comets.
    int getLumisightHighlightList(int editionMask, SkyObjectID* ids, int capacity);
    // One row per listed object (at most capacity): an ID that no longer resolves keeps its row
    // as it was and still counts.
    int fillPlanetsTonightInfo(int level, BasicObjectInfo* rows, int capacity);
    int fillDeepSkyTonightInfo(int level, BasicObjectInfo* rows, int capacity);
    // The viewing-difficulty code of the first highlight row carrying one of the numbers, else 0.
    static int8_t Viewability(const int64_t* numbers, int count);

    class Rows;  // the bounded row writer the builders share

private:
    // The geometric altitude that appears at the chart's horizon (refraction taken off when on).
    double geometricHorizon() const;
    int buildGeneralInfo(CSkyObject* object, Rows& rows, int level);
    void visibilityRows(CSkyObject* object, Rows& rows);
    void horizonRows(const Vector3* direction, Rows& rows, const char* altitudeLabel);
    void equatorialRows(const Vector3* direction, Rows& rows, bool plainLabels);
    void eclipticGalacticRows(const Vector3* direction, Rows& rows);
    void hourAngleRow(const Vector3* direction, Rows& rows);
    void separationRows(CSkyObject* object, Rows& rows);
    void distanceText(char* buffer, size_t size, double au, const char* separator) const;
    void starPhysicalRows(CSkyObject* object, Rows& rows, int level);
    void starMotionRows(CStar* star, Rows& rows);
    void componentRows(CStar* star, Rows& rows);
    void variabilityRows(CSkyObject* object, Rows& rows);
    void binaryOrbitRows(CSkyObject* object, Rows& rows);
    double horizonAltitudeOf(const Vector3* direction) const;
    void fillPositionTexts(CSkyObject* object, BasicObjectInfo* row);
    void fillRiseSetTexts(CSkyObject* object, BasicObjectInfo* row);
    bool spacecraftHasOrbit(CSkyObject* object) const;
    // ---- Apparent motion of solar-system bodies and Earth satellites (CObjectInfo.cpp): seen from
    // the observer, right ascension and declination in the equator of the epoch with their rates,
    // and the rates of the distance (AU) and of azimuth and altitude, all per day; false when the
    // object has no state.
    struct ApparentMotion {
        double ra, dec, dra, ddec, dr, daz, dalt;
    };
    bool apparentMotion(CSkyObject* object, ApparentMotion* motion);
    // ---- Earth satellites (ObjectInfoSatellites.cpp)
    void satelliteMotionRows(CSkyObject* object, Rows& rows);
    void satellitePassRows(CSkyObject* object, Rows& rows, int level);
    void fillSatelliteTimes(CSkyObject* object, BasicObjectInfo* row, double start, double end);
    int fillSatelliteRows(BasicObjectInfo* rows, int capacity, int count, int flareLimit);
    // The radio frequency groups of an Earth satellite.
    void radioFrequencyRows(CSkyObject* satellite, Rows& rows);
    // Spacecraft: one row per named trajectory event, else "Mission Launch"; and the summary
    // before launch or after a finite mission (true when it wrote one).
    void spacecraftEventRows(CPlanet* spacecraft, Rows& rows);
    bool spacecraftMissionSummary(CPlanet* spacecraft, char* buffer, size_t size, bool riseSetLine);

    CSkyMechanics* sky_;
    ObjectInfoSettings settings_;
};
