// The chart's keys in settings documents: observer, time, display, coordinate formats,
// selection, home object, user locations, highlighted and configured objects, with the keys of
// the chart's document (horizon and daylight, the layers, the highlight switches and the H-R
// diagram, ChartDocument.cpp) between them.
#include <cmath>
#include <cstring>
#include <vector>

#include "ChartSolarSystem.h"
#include "CPlanet.h"
#include "CSettings.h"
#include "CSkyChart.h"
#include "CSkyDatabase.h"
#include "CSkyDataFile.h"
#include "CSkyDataRegion.h"
#include "EngineStrings.h"
#include "LocationDatabase.h"

namespace {

// Degrees in documents, radians in the engine; the time zone in hours against days, delta T in
// seconds against days.
constexpr double kDocDegToRad = 0.01745329251993889;
constexpr double kDocRadToDeg = 57.29577951309679;
constexpr double kHoursPerDay = 24.0;

bool Flag(const CSettings* list, const char* key, int defaultValue)
{
    return CSettings::getInt(list, key, 0, defaultValue) != 0;
}

// Appends an object key whose children describe a sky object; nothing when the description
// cannot be built.
CSettings* AppendObjectDescription(CSkyDatabase* database, CSettings* list, const char* key, const SkyObjectID* id,
                                   bool detail)
{
    if (!database || IsSkyObjectIDEmpty(id)) return nullptr;
    CSettings* children = database->writeSkyObjectIDToCSettings(id, detail);
    if (!children) return nullptr;
    CSettings* node = CSettings::appendObject(list, key, children);
    if (!node) DeleteCSettingsTree(children);
    return node;
}

}  // namespace

int CSkyChart::writeToCSettings(CSettings* list, bool userLocations, bool objects)
{
    using S = CSettings;
    S::appendDouble(list, "Longitude", longitude_ * kDocRadToDeg);
    S::appendDouble(list, "Latitude", latitude_ * kDocRadToDeg);
    S::appendDouble(list, "Altitude", altitude_);
    S::appendDouble(list, "JulianDate", julianDate_);
    S::appendDouble(list, "TimeZone", timeZone_ * kHoursPerDay);
    S::appendInt(list, "Calendar", calendar_);
    S::appendInt(list, "AutoDST", automaticDST_);
    S::appendDouble(list, "DeltaT", manualDeltaT_ * kSecondsPerDay);
    S::appendInt(list, "AutoDeltaT", autoDeltaT_);

    S::appendInt(list, "DisplayCoordSystem", getDisplayCoordSystem());
    S::appendDouble(list, "DisplayCenterLon", getDisplayCenterLon() * kDocRadToDeg);
    S::appendDouble(list, "DisplayCenterLat", getDisplayCenterLat() * kDocRadToDeg);
    S::appendInt(list, "DisplayProjection", getDisplayProjection());
    S::appendDouble(list, "DisplayFOV", getDisplayFOV() * kDocRadToDeg);
    S::appendInt(list, "DisplayFlippedVert", isFlippedVert());
    S::appendInt(list, "DisplayFlippedHoriz", isFlippedHoriz());

    S::appendInt(list, "CurrentPrecession", currentDatePrecession_);
    S::appendDouble(list, "PrecessionEpoch", epoch_);
    S::appendInt(list, "Nutation", nutation_);
    S::appendInt(list, "Aberration", aberrationOn_);
    S::appendInt(list, "Proper Motion", properMotionOn_);
    S::appendInt(list, "Light Time", lightTimeOn_);
    S::appendInt(list, "Refraction", refractionOn_);
    S::appendString(list, "DateFmtStr", dateFormat_);
    S::appendString(list, "TimeFmtStr", timeFormat_);
    // Each pair is written by its longitude-side format; the latitude side follows on reading.
    S::appendInt(list, "RADecFmt", raFormat_);
    S::appendInt(list, "AltAzFmt", azFormat_);
    S::appendInt(list, "LatLonFmt", lonFormat_);
    S::appendInt(list, "EclipticLatLonFmt", eclipticLonFormat_);
    S::appendInt(list, "GalacticLatLonFmt", galacticLonFormat_);

    AppendObjectDescription(database_, list, "SelectedObject", &selection_.id, objects);
    S::appendInt(list, "SelectedObjectLocked", selection_.locked);
    if (IsSkyObjectIDEmpty(&homeObjectID_))
        S::appendString(list, "HomeObject", "SurfaceOfEarth");
    else
        AppendObjectDescription(database_, list, "HomeObject", &homeObjectID_, objects);
    S::appendInt(list, "HomePlanetLocked", selection_.homePlanetLocked);
    S::appendDouble(list, "HomePlanetDistance", homeOffsetDistance_);
    S::appendDouble(list, "HomePlanetLatitude", homeOffsetLat_);
    S::appendDouble(list, "HomePlanetLongitude", homeOffsetLon_);
    S::appendInt(list, "FollowHomePlanet", followHomeObject_);

    const double fov = getDisplayFOV();
    const float grs = jupiterGRSLongitudeOverride();
    document_.writeKeys(list, ChartDocument::Keys::kHorizon, fov, grs);
    document_.writeKeys(list, ChartDocument::Keys::kLayers, fov, grs);
    if (userLocations) WriteUserLocationsToCSettings(list);
    if (objects) writeObjectKeys(list);
    document_.writeKeys(list, ChartDocument::Keys::kHRDiagram, fov, grs);
    return 1;
}

void CSkyChart::writeObjectKeys(CSettings* list)
{
    document_.writeKeys(list, ChartDocument::Keys::kHighlights, getDisplayFOV(), jupiterGRSLongitudeOverride());
    for (const HighlightRecord& record : highlights_.objects)
        AppendObjectDescription(database_, list, "HighlitedObject", &record.id, true);
    ForEachSolarSystemBody(database_, [&](CPlanet* body, uint32_t index) {
        if (!*body->getTextureName()) return;
        SkyObjectID id;
        database_->makeSkyObjectID(&id, kSolarSystemFile, 0, static_cast<uint16_t>(index), body);
        if (CSettings* node = AppendObjectDescription(database_, list, "ConfiguredObject", &id, true))
            CSettings::appendString(node->firstChild, "TextureName", body->getTextureName());
    });
}

int CSkyChart::readFromCSettings(const CSettings* list, bool userLocations, bool objects)
{
    using S = CSettings;
    // Place first, then the zone, so that the date is read in the right zone and place.
    setLocation(S::getDouble(list, "Longitude", 0, 0.0) * kDocDegToRad,
                S::getDouble(list, "Latitude", 0, 0.0) * kDocDegToRad, S::getDouble(list, "Altitude", 0, 0.0));
    setTimeZone(S::getDouble(list, "TimeZone", 0, 0.0) / kHoursPerDay);
    setJulianDate(S::getDouble(list, "JulianDate", 0, kJ2000));
    setCalendar(static_cast<int16_t>(S::getInt(list, "Calendar", 0, kCalendarMixed)));
    setDeltaT(Flag(list, "AutoDeltaT", 1), S::getDouble(list, "DeltaT", 0, 0.0) / kSecondsPerDay);
    setAutoDST(Flag(list, "AutoDST", 1));

    setDisplayCenterLonLatSystem(S::getInt(list, "DisplayCoordSystem", 0, kCoordHorizon),
                                 S::getDouble(list, "DisplayCenterLon", 0, 0.0) * kDocDegToRad,
                                 S::getDouble(list, "DisplayCenterLat", 0, 45.0) * kDocDegToRad);
    setProjection(S::getInt(list, "DisplayProjection", 0, kProjectionStereographic));
    setFieldOfView(S::getDouble(list, "DisplayFOV", 0, 45.0) * kDocDegToRad);
    setFlippedHoriz(Flag(list, "DisplayFlippedHoriz", 0));
    setFlippedVert(Flag(list, "DisplayFlippedVert", 0));

    setPrecession(Flag(list, "CurrentPrecession", 1), Flag(list, "Nutation", 1),
                  S::getDouble(list, "PrecessionEpoch", 0, kJ2000));
    setAberrationOn(Flag(list, "Aberration", 0));
    setProperMotionOn(Flag(list, "Proper Motion", 0));
    setLightTimeOn(Flag(list, "Light Time", 1));
    setRefractionOn(Flag(list, "Refraction", 1));
    setDateFormat(S::getString(list, "DateFmtStr", 0, "%a %b %d, %Y BC"));
    setTimeFormat(S::getString(list, "TimeFmtStr", 0, "%H:%M:%S"));
    int format = S::getInt(list, "RADecFmt", 0, 3);
    setRADecFormat(format);
    setDecFormat(format | 4);
    format = S::getInt(list, "AltAzFmt", 0, 3);
    setAzFormat(format);
    setAltFormat(format | 4);
    format = S::getInt(list, "LatLonFmt", 0, 11);
    setLonFormat(format);
    setLatFormat(format);
    format = S::getInt(list, "EclipticLatLonFmt", 0, 3);
    setEclipticLonFormat(format);
    setEclipticLatFormat(format | 4);
    format = S::getInt(list, "GalacticLatLonFmt", 0, 3);
    setGalacticLonFormat(format);
    setGalacticLatFormat(format | 4);

    // The selection falls back on the Sun, the home object on the Earth's surface.
    SkyObjectID id;
    MakeSunSkyObjectID(&id);
    if (const CSettings* selected = S::getObject(list, "SelectedObject", 0)) {
        SkyObjectID read;
        if (database_ && database_->readSkyObjectIDFromCSettings(&read, selected)) id = read;
    }
    setSelectedObject(&id);
    setSelectedObjectLocked(Flag(list, "SelectedObjectLocked", 0));

    ClearSkyObjectID(&id);
    if (const CSettings* home = S::getObject(list, "HomeObject", 0))
        if (!database_ || !database_->readSkyObjectIDFromCSettings(&id, home)) ClearSkyObjectID(&id);
    setHomeObject(&id);
    setHomePlanetLocked(Flag(list, "HomePlanetLocked", 0));
    setHomeOffsetDistance(S::getDouble(list, "HomePlanetDistance", 0, 0.0));
    setHomeOffsetLat(S::getDouble(list, "HomePlanetLatitude", 0, 0.0));
    setHomeOffsetLon(S::getDouble(list, "HomePlanetLongitude", 0, 0.0));
    setFollowHomeObject(Flag(list, "FollowHomePlanet", 1));

    // The document's keys; a new star scale asks for the sprites again, a new panorama name for
    // the panorama.
    const double fov = getDisplayFOV();
    const float scale = document_.starScale;
    char panorama[ChartDocument::kHorizonTextureSize];
    SafeStrCopy(panorama, document_.horizonTexture, sizeof panorama);
    document_.readKeys(list, ChartDocument::Keys::kHorizon, fov);
    document_.readKeys(list, ChartDocument::Keys::kLayers, fov);
    if (document_.starScale != scale) stars_.textureDirty = true;
    if (strcmp(panorama, document_.horizonTexture) != 0) horizon_.textureChanged = 1;
    if (userLocations) ReadUserLocationsFromCSettings(list);
    if (objects) readObjectKeys(list);
    document_.readKeys(list, ChartDocument::Keys::kHRDiagram, fov);
    return 1;
}

void CSkyChart::readObjectKeys(const CSettings* list)
{
    document_.readKeys(list, ChartDocument::Keys::kHighlights, getDisplayFOV());

    // Highlighted objects that no longer resolve are dropped; the others keep their order.
    std::vector<SkyObjectID> kept;
    const int count = CSettings::countObjects(list, "HighlitedObject");
    kept.reserve(count);
    for (int i = 0; i < count; i++) {
        SkyObjectID id;
        if (database_ && database_->readSkyObjectIDFromCSettings(&id, CSettings::getObject(list, "HighlitedObject", i)))
            kept.push_back(id);
    }
    setHighlightedObjects(kept.data(), static_cast<int>(kept.size()));

    ForEachSolarSystemBody(database_, [](CPlanet* body, uint32_t) { body->setTextureName(nullptr); });
    const int configured = CSettings::countObjects(list, "ConfiguredObject");
    for (int i = 0; i < configured && database_; i++) {
        const CSettings* description = CSettings::getObject(list, "ConfiguredObject", i);
        SkyObjectID id;
        if (!database_->readSkyObjectIDFromCSettings(&id, description)) continue;
        bool resident = false;
        CSkyObject* object = database_->getSkyObject(&id, &resident);
        if (object && resident && IsSolarSystemType(CSkyObject::getType(object)))
            static_cast<CPlanet*>(object)->setTextureName(CSettings::getString(description, "TextureName", 0, ""));
        if (!resident) delete object;
    }
}

void CSkyChart::setHRDiagramRect(bool absolute, float left, float top, float width, float height)
{
    document_.setHRDiagramRect(absolute, left, top, width, height);
}

void CSkyChart::getHRDiagramRect(bool absolute, float* left, float* top, float* width, float* height) const
{
    const bool stored = document_.hrDiagramUsesAbsoluteRect;
    const float* rect = document_.hrDiagramRect(stored);
    const float vl = getViewportLeft(), vt = getViewportTop(), vw = getViewportWidth(), vh = getViewportHeight();
    if (absolute == stored) {
        *left = rect[0], *top = rect[1], *width = rect[2], *height = rect[3];
    } else if (absolute) {
        *left = vl + rect[0] * vw, *top = vt + rect[1] * vh, *width = rect[2] * vw, *height = rect[3] * vh;
    } else {
        *left = (rect[0] - vl) / vw, *top = (rect[1] - vt) / vh, *width = rect[2] / vw, *height = rect[3] / vh;
    }
}

bool CSkyChart::hasHRDiagramRect() const
{
    const float* rect = document_.hrDiagramRect(document_.hrDiagramUsesAbsoluteRect);
    return rect[2] > 0 && rect[3] > 0;
}

void CSkyChart::setHorizonTexture(const char* name)
{
    if (document_.setHorizonTexture(name)) horizon_.textureChanged = 1;
}
