// The chart's keys in settings documents: observer, time, display, coordinate formats,
// selection, home object, user locations, highlighted and configured objects, with the keys of
// the chart's document (horizon and daylight, the layers, the highlight switches and the H-R
// diagram, ChartDocument.cpp) between them.
#include "ChartSettingsKeys.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "ChartLayers.h"
#include "ChartSolarSystem.h"
#include "CPlanet.h"
#include "CSettings.h"
#include "CSkyChart.h"
#include "CSkyDatabase.h"
#include "CSkyDataFile.h"
#include "CSkyDataRegion.h"
#include "EngineStrings.h"
#include "LocationDatabase.h"
#include "SkyConstants.h"

namespace {

// Degrees in documents, radians in the engine; the time zone in hours against days, delta T in
// seconds against days.
constexpr double kHoursPerDay = 24.0;
// Julian dates a document may set: some 270,000 years either side of the epoch, far beyond what the
// theories serve and far within what every date computation holds.
constexpr double kDocumentJulianDateBound = 1e8;

// A nonzero number of either sign counts as on; the default is given as an integer like the stored
// value.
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
    // The description belongs to the new node once it is appended. If appending fails, nobody else
    // holds the tree, so it is freed here.
    if (!node) DeleteCSettingsTree(children);
    return node;
}

}  // namespace

// Each conversion here is undone in read, so a unit must be changed on both sides together: a
// longitude of 1.5708 radians goes out as 90 and comes back as 1.5708. The two switches leave out
// the user locations and the highlighted and configured objects.
int ChartSettingsKeys::write(CSkyChart& c, CSettings* list, bool userLocations, bool objects)
{
    ChartMechanics& sky = c.mechanics_;
    using S = CSettings;
    S::appendDouble(list, "Longitude", sky.longitude_ * kRadToDeg);
    S::appendDouble(list, "Latitude", sky.latitude_ * kRadToDeg);
    S::appendDouble(list, "Altitude", sky.altitude_);
    S::appendDouble(list, "JulianDate", sky.julianDate_);
    // The engine holds the zone as a fraction of a day: -0.25 is written as -6 hours.
    S::appendDouble(list, "TimeZone", sky.timeZone_ * kHoursPerDay);
    S::appendInt(list, "Calendar", sky.calendar_);
    S::appendInt(list, "AutoDST", sky.automaticDST_);
    // The manual value is written even while the automatic one is in use, so that switching back
    // after a reload finds it again.
    S::appendDouble(list, "DeltaT", sky.manualDeltaT_ * kSecondsPerDay);
    S::appendInt(list, "AutoDeltaT", sky.autoDeltaT_);

    S::appendInt(list, "DisplayCoordSystem", sky.getDisplayCoordSystem());
    S::appendDouble(list, "DisplayCenterLon", sky.getDisplayCenterLon() * kRadToDeg);
    S::appendDouble(list, "DisplayCenterLat", sky.getDisplayCenterLat() * kRadToDeg);
    S::appendInt(list, "DisplayProjection", sky.getDisplayProjection());
    S::appendDouble(list, "DisplayFOV", sky.getDisplayFOV() * kRadToDeg);
    S::appendInt(list, "DisplayFlippedVert", sky.isFlippedVert());
    S::appendInt(list, "DisplayFlippedHoriz", sky.isFlippedHoriz());

    S::appendInt(list, "CurrentPrecession", sky.currentDatePrecession_);
    S::appendDouble(list, "PrecessionEpoch", sky.epoch_);
    S::appendInt(list, "Nutation", sky.nutation_);
    S::appendInt(list, "Aberration", sky.aberrationOn_);
    // This key and the next contain a space, unlike their neighbours. The reader uses the same
    // spelling, and a change on one side alone would make it fall back on the default.
    S::appendInt(list, "Proper Motion", sky.properMotionOn_);
    S::appendInt(list, "Light Time", sky.lightTimeOn_);
    S::appendInt(list, "Refraction", sky.refractionOn_);
    S::appendString(list, "DateFmtStr", sky.dateFormat_);
    S::appendString(list, "TimeFmtStr", sky.timeFormat_);
    // Each pair is written by its longitude-side format; the latitude side follows on reading.
    S::appendInt(list, "RADecFmt", sky.raFormat_);
    S::appendInt(list, "AltAzFmt", sky.azFormat_);
    S::appendInt(list, "LatLonFmt", sky.lonFormat_);
    S::appendInt(list, "EclipticLatLonFmt", sky.eclipticLonFormat_);
    S::appendInt(list, "GalacticLatLonFmt", sky.galacticLonFormat_);

    // An empty selection appends no key at all, and the reader then selects the Sun.
    AppendObjectDescription(sky.database_, list, "SelectedObject", &c.selection_.id, objects);
    S::appendInt(list, "SelectedObjectLocked", c.selection_.locked);
    // An empty home ID stands for the Earth's surface. It needs its own branch because
    // AppendObjectDescription writes nothing for an empty ID.
    if (IsSkyObjectIDEmpty(&sky.homeObjectID_))
        S::appendString(list, "HomeObject", "SurfaceOfEarth");
    else
        AppendObjectDescription(sky.database_, list, "HomeObject", &sky.homeObjectID_, objects);
    S::appendInt(list, "HomePlanetLocked", c.selection_.homePlanetLocked);
    // The three home offsets go out as they are held, with no change of unit, and the reader takes
    // them back the same way.
    S::appendDouble(list, "HomePlanetDistance", sky.homeOffsetDistance_);
    S::appendDouble(list, "HomePlanetLatitude", sky.homeOffsetLat_);
    S::appendDouble(list, "HomePlanetLongitude", sky.homeOffsetLon_);
    S::appendInt(list, "FollowHomePlanet", sky.followHomeObject_);

    // The document's keys depend on two values that the sky mechanics hold, so these are fetched
    // once and handed to each group.
    const double fov = sky.getDisplayFOV();
    const float grs = sky.jupiterGRSLongitudeOverride();
    c.document_.writeKeys(list, ChartDocument::Keys::kHorizon, fov, grs);
    c.document_.writeKeys(list, ChartDocument::Keys::kLayers, fov, grs);
    if (userLocations) WriteUserLocationsToCSettings(list);
    if (objects) writeObjectKeys(c, list);
    c.document_.writeKeys(list, ChartDocument::Keys::kHRDiagram, fov, grs);
    return 1;
}

// Writes the highlight switches, then one key per highlighted object and one per solar-system body
// that has a texture name. Here the descriptions are always written in detail.
void ChartSettingsKeys::writeObjectKeys(CSkyChart& c, CSettings* list)
{
    ChartMechanics& sky = c.mechanics_;
    c.document_.writeKeys(list, ChartDocument::Keys::kHighlights, sky.getDisplayFOV(),
                          sky.jupiterGRSLongitudeOverride());
    // The same key name is repeated for each object; the reader counts the repeats and fetches
    // them by index, which preserves the order.
    for (const HighlightRecord& record : c.layers().highlighted.objects)
        AppendObjectDescription(sky.database_, list, "HighlitedObject", &record.id, true);
    ForEachSolarSystemBody(sky.database_, [&](CPlanet* body, uint32_t index) {
        // Bodies without a texture name are left out. The reader clears every name before it
        // applies the listed ones, so a missing entry means no texture.
        if (!*body->getTextureName()) return;
        SkyObjectID id;
        // The position in the walk over the bodies becomes part of the ID, by which the reader
        // finds the same body again.
        sky.database_->makeSkyObjectID(&id, kSolarSystemFile, 0, static_cast<uint16_t>(index), body);
        // The texture name joins the keys of the description itself, since the reader looks it up
        // in the same list from which it resolves the object.
        if (CSettings* node = AppendObjectDescription(sky.database_, list, "ConfiguredObject", &id, true))
            CSettings::appendString(node->firstChild, "TextureName", body->getTextureName());
    });
}

// Applies the document through the setters of the chart and its mechanics. A key that is absent
// resets its setting to the default given here rather than leaving the chart's present value.
int ChartSettingsKeys::read(CSkyChart& c, const CSettings* list, bool userLocations, bool objects)
{
    ChartMechanics& sky = c.mechanics_;
    using S = CSettings;
    // Place first, then the zone, so that the date is read in the right zone and place.
    c.setLocation(S::getDouble(list, "Longitude", 0, 0.0) * kDegToRad,
                  S::getDouble(list, "Latitude", 0, 0.0) * kDegToRad, S::getDouble(list, "Altitude", 0, 0.0));
    // A zone beyond a day or a date no calendar reaches is not taken from a document.
    const double zone = S::getDouble(list, "TimeZone", 0, 0.0);
    // A zone of 5.5 hours becomes about 0.229 days; 30 hours, an infinity or a value that is not a
    // number becomes 0.
    c.setTimeZone(std::isfinite(zone) && std::fabs(zone) <= kHoursPerDay ? zone / kHoursPerDay : 0.0);
    const double date = S::getDouble(list, "JulianDate", 0, kJ2000);
    // The finiteness test comes with the bound because a date that fails either one is replaced by
    // the J2000 epoch, not clamped to the nearest limit.
    c.setJulianDate(std::isfinite(date) && std::fabs(date) <= kDocumentJulianDateBound ? date : kJ2000);
    sky.setCalendar(static_cast<int16_t>(S::getInt(list, "Calendar", 0, kCalendarMixed)));
    // Seconds become days: with 86400 seconds to the day, 69.12 is held as 0.0008.
    sky.setDeltaT(Flag(list, "AutoDeltaT", 1), S::getDouble(list, "DeltaT", 0, 0.0) / kSecondsPerDay);
    sky.setAutoDST(Flag(list, "AutoDST", 1));

    // A document without these keys looks at altitude 45 degrees in the horizon system, at
    // longitude 0.
    c.setDisplayCenterLonLatSystem(S::getInt(list, "DisplayCoordSystem", 0, kCoordHorizon),
                                   S::getDouble(list, "DisplayCenterLon", 0, 0.0) * kDegToRad,
                                   S::getDouble(list, "DisplayCenterLat", 0, 45.0) * kDegToRad);
    c.setProjection(S::getInt(list, "DisplayProjection", 0, kProjectionStereographic));
    // The field of view has to be in place before the document's keys are read further down, since
    // they are read with the value that the mechanics then return.
    c.setFieldOfView(S::getDouble(list, "DisplayFOV", 0, 45.0) * kDegToRad);
    c.setFlippedHoriz(Flag(list, "DisplayFlippedHoriz", 0));
    c.setFlippedVert(Flag(list, "DisplayFlippedVert", 0));

    sky.setPrecession(Flag(list, "CurrentPrecession", 1), Flag(list, "Nutation", 1),
                      S::getDouble(list, "PrecessionEpoch", 0, kJ2000));
    sky.setAberrationOn(Flag(list, "Aberration", 0));
    sky.setProperMotionOn(Flag(list, "Proper Motion", 0));
    sky.setLightTimeOn(Flag(list, "Light Time", 1));
    sky.setRefractionOn(Flag(list, "Refraction", 1));
    sky.setDateFormat(S::getString(list, "DateFmtStr", 0, "%a %b %d, %Y BC"));
    sky.setTimeFormat(S::getString(list, "TimeFmtStr", 0, "%H:%M:%S"));
    int format = S::getInt(list, "RADecFmt", 0, 3);
    sky.setRADecFormat(format);
    // One stored number sets both sides of the pair: the latitude side is the same format with the
    // bit of value 4 set, so 3 gives 7. The horizontal, ecliptic and galactic pairs below follow
    // the same rule.
    sky.setDecFormat(format | 4);
    format = S::getInt(list, "AltAzFmt", 0, 3);
    sky.setAzFormat(format);
    sky.setAltFormat(format | 4);
    format = S::getInt(list, "LatLonFmt", 0, 11);
    sky.setLonFormat(format);
    // This pair is the exception: longitude and latitude take the very same number.
    sky.setLatFormat(format);
    format = S::getInt(list, "EclipticLatLonFmt", 0, 3);
    sky.setEclipticLonFormat(format);
    sky.setEclipticLatFormat(format | 4);
    format = S::getInt(list, "GalacticLatLonFmt", 0, 3);
    sky.setGalacticLonFormat(format);
    sky.setGalacticLatFormat(format | 4);

    // The selection falls back on the Sun, the home object on the Earth's surface.
    SkyObjectID id;
    MakeSunSkyObjectID(&id);
    if (const CSettings* selected = S::getObject(list, "SelectedObject", 0)) {
        // The description is read into a separate ID, so that a failed read cannot spoil the Sun's
        // ID already standing in the other.
        SkyObjectID read;
        if (sky.database_ && sky.database_->readSkyObjectIDFromCSettings(&read, selected)) id = read;
    }
    c.setSelectedObject(&id);
    c.setSelectedObjectLocked(Flag(list, "SelectedObjectLocked", 0));

    ClearSkyObjectID(&id);
    if (const CSettings* home = S::getObject(list, "HomeObject", 0))
        if (!sky.database_ || !sky.database_->readSkyObjectIDFromCSettings(&id, home)) ClearSkyObjectID(&id);
    sky.setHomeObject(&id);
    c.setHomePlanetLocked(Flag(list, "HomePlanetLocked", 0));
    sky.setHomeOffsetDistance(S::getDouble(list, "HomePlanetDistance", 0, 0.0));
    sky.setHomeOffsetLat(S::getDouble(list, "HomePlanetLatitude", 0, 0.0));
    sky.setHomeOffsetLon(S::getDouble(list, "HomePlanetLongitude", 0, 0.0));
    sky.setFollowHomeObject(Flag(list, "FollowHomePlanet", 1));

    // The document's keys; a new star scale asks for the sprites again, a new panorama name for
    // the panorama.
    const double fov = sky.getDisplayFOV();
    // The old scale and panorama name are copied before the keys are read, because reading
    // overwrites them in place and the comparison below would otherwise find no change.
    const float scale = c.document_.starScale;
    char panorama[ChartDocument::kHorizonTextureSize];
    SafeStrCopy(panorama, c.document_.horizonTexture, sizeof panorama);
    c.document_.readKeys(list, ChartDocument::Keys::kHorizon, fov);
    c.document_.readKeys(list, ChartDocument::Keys::kLayers, fov);
    if (c.document_.starScale != scale) c.setStarTextureDirty(true);
    if (strcmp(panorama, c.document_.horizonTexture) != 0) c.layers().horizon.state.textureChanged = 1;
    if (userLocations) ReadUserLocationsFromCSettings(list);
    // This comes between the layers and the H-R diagram, the same order in which write lays the
    // groups down.
    if (objects) readObjectKeys(c, list);
    c.document_.readKeys(list, ChartDocument::Keys::kHRDiagram, fov);
    return 1;
}

// Replaces the highlighted objects and the bodies' texture names instead of adding to them:
// whatever the document does not list is gone afterwards.
void ChartSettingsKeys::readObjectKeys(CSkyChart& c, const CSettings* list)
{
    ChartMechanics& sky = c.mechanics_;
    c.document_.readKeys(list, ChartDocument::Keys::kHighlights, sky.getDisplayFOV());

    // Highlighted objects that no longer resolve are dropped; the others keep their order.
    std::vector<SkyObjectID> kept;
    const int count = CSettings::countObjects(list, "HighlitedObject");
    kept.reserve(count);
    for (int i = 0; i < count; i++) {
        SkyObjectID id;
        if (sky.database_ &&
            sky.database_->readSkyObjectIDFromCSettings(&id, CSettings::getObject(list, "HighlitedObject", i)))
            kept.push_back(id);
    }
    // The list is set even when nothing was kept, so a document without highlighted objects
    // empties the chart's list.
    c.setHighlightedObjects(kept.data(), static_cast<int>(kept.size()));

    // All names go first, because the writer lists just the bodies that have one.
    ForEachSolarSystemBody(sky.database_, [](CPlanet* body, uint32_t) { body->setTextureName(nullptr); });
    const int configured = CSettings::countObjects(list, "ConfiguredObject");
    for (int i = 0; i < configured && sky.database_; i++) {
        const CSettings* description = CSettings::getObject(list, "ConfiguredObject", i);
        SkyObjectID id;
        if (!sky.database_->readSkyObjectIDFromCSettings(&id, description)) continue;
        bool resident = false;
        CSkyObject* object = sky.database_->getSkyObject(&id, &resident);
        // A name set on an object that is not resident would be lost when that object is deleted
        // below. The type is tested before the cast, since the ID in a document may point to some
        // other kind of object.
        if (object && resident && IsSolarSystemType(CSkyObject::getType(object)))
            static_cast<CPlanet*>(object)->setTextureName(CSettings::getString(description, "TextureName", 0, ""));
        // An object that is not resident was made for this call and belongs to the caller, while a
        // resident one stays with the database and must not be deleted.
        if (!resident) delete object;
    }
}
