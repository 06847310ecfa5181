// The chart's observer at one instant as a value: the clock (Julian date, delta T, time zone,
// daylight saving, calendar and date patterns), the place, the chart epoch with every frame matrix,
// and the settings that decide where a body appears (reduction switches, ephemeris folders, the
// home object and its offset). Taking one copies the chart; nothing reached through it can change
// the chart, so the searches that work from it may run while the chart draws, on any thread.
//
// at() gives the same observer at another instant: the clock and the frames are rebuilt by the
// chart's own code, for an observer on the Earth (a home object's frames need its ephemeris: an
// ObserverSky moved to that instant gives them). The state borrows the chart's database, which
// must outlive it.
#pragma once

#include <cstddef>

#include "CSkyCoordinates.h"
#include "SkyMath.h"
#include "SkyObjectID.h"

class CSkyDatabase;
class CSkyMechanics;

class ObserverState {
public:
    static constexpr size_t kFolderSize = 256;

    // The chart's observer as it is now.
    explicit ObserverState(const CSkyMechanics& sky);
    // The same observer at another Julian date (UT).
    ObserverState at(double jd) const;
    // The same instant seen from another place on the Earth's surface (radians, metres) in
    // another time zone (days east); the daylight-saving rule stays, and a home object is left.
    ObserverState atPlace(double longitude, double latitude, double altitude, double timeZone) const;

    // The clock, the place and the frames, with the chart's conversions and date texts.
    const CSkyCoordinates& coordinates() const { return coordinates_; }
    double julianDate() const { return coordinates_.julianDate(); }
    double dynamicalJulianDate() const { return coordinates_.dynamicalJulianDate(); }
    double deltaT() const { return coordinates_.deltaT(); }
    double longitude() const { return coordinates_.longitude(); }
    double latitude() const { return coordinates_.latitude(); }
    // The site's height above sea level, metres.
    double siteAltitude() const { return coordinates_.altitude(); }
    // Local civil time minus UT (days): the zone and, while it applies, the daylight hour.
    double civilOffset() const;
    // The start (UT) of the local calendar day that holds the instant.
    double localDayStart() const;
    // True equator of date and mean ecliptic of date to J2000, at the instant.
    const Matrix3& dateToJ2000() const { return dateToJ2000_; }
    const Matrix3& eclipticOfDateToJ2000() const { return eclipticOfDateToJ2000_; }

    bool aberrationOn() const { return aberrationOn_; }
    bool lightTimeOn() const { return lightTimeOn_; }
    bool refractionOn() const { return refractionOn_; }
    bool properMotionOn() const { return properMotionOn_; }
    float jupiterGRSLongitudeOverride() const { return jupiterGRSLongitudeOverride_; }
    const char* spkFolder() const { return spkFolder_; }
    const char* jplFolder() const { return jplFolder_; }
    CSkyDatabase* database() const { return database_; }

    // The home object (empty: the Earth's surface), the observer's offset from it in the display
    // system, and whether the offset turns with the home object's motion.
    const SkyObjectID& homeObjectID() const { return homeObjectID_; }
    int displayCoordSystem() const { return displayCoordSystem_; }
    bool followHomeObject() const { return followHomeObject_; }
    double homeOffsetLon() const { return homeOffsetLon_; }
    double homeOffsetLat() const { return homeOffsetLat_; }
    double homeOffsetDistance() const { return homeOffsetDistance_; }
    double homeTrackLon() const { return homeTrackLon_; }
    double homeTrackLat() const { return homeTrackLat_; }

private:
    CSkyCoordinates coordinates_;
    Matrix3 dateToJ2000_ = {};
    Matrix3 eclipticOfDateToJ2000_ = {};
    bool aberrationOn_ = true;
    bool lightTimeOn_ = true;
    bool refractionOn_ = true;
    bool properMotionOn_ = true;
    float jupiterGRSLongitudeOverride_ = -1.0f;
    char spkFolder_[kFolderSize] = {};
    char jplFolder_[kFolderSize] = {};
    CSkyDatabase* database_ = nullptr;
    SkyObjectID homeObjectID_ = {};
    int displayCoordSystem_ = kCoordHorizon;
    bool followHomeObject_ = true;
    double homeOffsetLon_ = 0.0, homeOffsetLat_ = 0.0, homeOffsetDistance_ = 0.0;
    double homeTrackLon_ = 0.0, homeTrackLat_ = 0.0;
};
