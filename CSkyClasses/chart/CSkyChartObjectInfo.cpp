// The chart's object information: CObjectInfo run with this chart's settings. The members are the
// chart's names for the information builders; the work is CObjectInfo's.
#include "ChartLayers.h"
#include "CSkyChart.h"

ObjectInfoSettings CSkyChart::objectInfoSettings()
{
    ObjectInfoSettings settings;
    settings.horizonAltitude = document_.horizonAltitude;
    settings.orbitMode = isInOrbitMode();
    settings.showStarProperNames = document_.showStarProperNames;
    settings.showDeepSkyProperNames = document_.showDeepSkyProperNames;
    settings.showConstellationAbbreviations = document_.showConstellationAbbreviations;
    settings.recompute = frame_.skyChanged;
    settings.previousSelected = selection_.previousID;
    settings.sunAltitudeDegrees = layers_->sky.state.sunAltitude;
    settings.spacecraftHasOrbit = [this](CSkyObject* object) { return spacecraftHasOrbit(object); };
    return settings;
}

CObjectInfo CSkyChart::objectInfo() { return CObjectInfo(this, objectInfoSettings()); }

int CSkyChart::buildObjectInfo(CSkyObject* object, SkyObjectInfoString* rows, int capacity, bool portrait, int level)
{
    return objectInfo().buildObjectInfo(object, rows, capacity, portrait, level);
}

void CSkyChart::freeObjectInfo(SkyObjectInfoString* rows, int count) { FreeObjectInfoStrings(rows, count); }

int CSkyChart::buildObjectInfoHTML(CSkyObject* object, char* buffer, size_t size, bool nightVision)
{
    return objectInfo().buildObjectInfoHTML(object, buffer, size, nightVision);
}

double CSkyChart::getRiseSetTime(CSkyObject* object, int event) { return objectInfo().getRiseSetTime(object, event); }

int CSkyChart::getObjectSummary(CSkyObject* object, char* buffer, size_t size, bool magnitudePrefix, bool abbreviation,
                                bool riseSetLine)
{
    return objectInfo().getObjectSummary(object, buffer, size, magnitudePrefix, abbreviation, riseSetLine);
}

int CSkyChart::getObjectSummaryForID(const SkyObjectID* id, char* buffer, size_t size, bool magnitudePrefix,
                                     bool abbreviation, bool riseSetLine)
{
    return objectInfo().getObjectSummaryForID(id, buffer, size, magnitudePrefix, abbreviation, riseSetLine);
}

void CSkyChart::getObjectLabelForID(const SkyObjectID* id, char* buffer, size_t size, int designationFlag)
{
    objectInfo().getObjectLabelForID(id, buffer, size, designationFlag);
}

bool CSkyChart::isObjectObservable(const SkyObjectID* id, double minimumAltitude)
{
    return objectInfo().isObservableID(id, minimumAltitude);
}

double CSkyChart::getMoonElongation(CSkyObject* moon, char* buffer, size_t size)
{
    return objectInfo().getMoonElongation(moon, buffer, size);
}

bool CSkyChart::isMoonWellPlaced() { return objectInfo().isMoonWellPlaced(); }

void CSkyChart::fillSolarSystemBasicInfo(CSkyObject* object, BasicObjectInfo* row, double start, double end)
{
    objectInfo().fillSolarSystemBasicInfo(object, row, start, end);
}

void CSkyChart::fillStarBasicInfo(CSkyObject* object, BasicObjectInfo* row)
{
    objectInfo().fillStarBasicInfo(object, row);
}

bool CSkyChart::getImagingWindow(const SkyObjectID* id, double* best, double* start, double* end,
                                 double minimumAltitude, double duration, double jd)
{
    return objectInfo().getImagingWindowForID(id, best, start, end, minimumAltitude, duration, jd);
}

int CSkyChart::getObjectDesignations(CSkyObject* object, char* buffers, int count, size_t size)
{
    return objectInfo().getObjectDesignations(object, buffers, count, size);
}

int CSkyChart::getTonightsBestList(int level, SkyObjectID* ids, int capacity, double minimumAltitude)
{
    return objectInfo().getTonightsBestList(level, ids, capacity, minimumAltitude);
}

int CSkyChart::getVisiblePlanetsList(int level, SkyObjectID* ids, int capacity, double minimumAltitude)
{
    return objectInfo().getVisiblePlanetsList(level, ids, capacity, minimumAltitude);
}

int CSkyChart::getVisibleDeepSkyList(int level, SkyObjectID* ids, int capacity, double minimumAltitude)
{
    return objectInfo().getVisibleDeepSkyList(level, ids, capacity, minimumAltitude);
}

int CSkyChart::getLumisightHighlightList(int editionMask, SkyObjectID* ids, int capacity)
{
    return objectInfo().getLumisightHighlightList(editionMask, ids, capacity);
}

int CSkyChart::fillPlanetsTonightInfo(int level, BasicObjectInfo* rows, int capacity)
{
    return objectInfo().fillPlanetsTonightInfo(level, rows, capacity);
}

int CSkyChart::fillDeepSkyTonightInfo(int level, BasicObjectInfo* rows, int capacity)
{
    return objectInfo().fillDeepSkyTonightInfo(level, rows, capacity);
}

int CSkyChart::findSatelliteFlares(int maximum, SatelliteFlare* flares, double sunAltitudeLimit, double lowestAltitude,
                                   double faintestMagnitude, double start, double end)
{
    return objectInfo().findSatelliteFlares(maximum, flares, sunAltitudeLimit, lowestAltitude, faintestMagnitude, start,
                                            end);
}

int CSkyChart::fillNotificationObjectsInfo(BasicObjectInfo* rows, int capacity)
{
    return objectInfo().fillNotificationObjectsInfo(rows, capacity);
}

int CSkyChart::fillSatellitePassInfo(BasicObjectInfo* rows, int capacity)
{
    return objectInfo().fillSatellitePassInfo(rows, capacity);
}
