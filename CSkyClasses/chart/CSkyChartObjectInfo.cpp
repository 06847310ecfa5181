// The chart's object information: CObjectInfo run with this chart's settings.
#include "CSkyChart.h"
#include "CSkyDatabase.h"
#include "CSkyObject.h"

#include <memory>

ObjectInfoSettings CSkyChart::objectInfoSettings()
{
    ObjectInfoSettings settings;
    settings.horizonAltitude = document_.horizonAltitude;
    settings.orbitMode = isInOrbitMode();
    settings.showStarProperNames = document_.showStarProperNames;
    settings.showDeepSkyProperNames = document_.showDeepSkyProperNames;
    settings.showConstellationAbbreviations = document_.showConstellationAbbreviations;
    settings.recompute = skyChanged_;
    settings.previousSelected = previousSelectedObjectID_;
    settings.sunAltitudeDegrees = sunAltitude_;
    settings.spacecraftHasOrbit = [this](CSkyObject* object) { return spacecraftHasOrbit(object); };
    return settings;
}

int CSkyChart::buildObjectInfo(CSkyObject* object, SkyObjectInfoString* rows, int capacity, bool portrait, int level)
{
    return CObjectInfo(this, objectInfoSettings()).buildObjectInfo(object, rows, capacity, portrait, level);
}

void CSkyChart::freeObjectInfo(SkyObjectInfoString* rows, int count) { FreeObjectInfoStrings(rows, count); }

int CSkyChart::buildObjectInfoHTML(CSkyObject* object, char* buffer, size_t size, bool nightVision)
{
    return CObjectInfo(this, objectInfoSettings()).buildObjectInfoHTML(object, buffer, size, nightVision);
}

double CSkyChart::getRiseSetTime(CSkyObject* object, int event)
{
    return CObjectInfo(this, objectInfoSettings()).getRiseSetTime(object, event);
}

int CSkyChart::getObjectSummary(CSkyObject* object, char* buffer, size_t size, bool magnitudePrefix, bool abbreviation,
                                bool riseSetLine)
{
    return CObjectInfo(this, objectInfoSettings())
        .getObjectSummary(object, buffer, size, magnitudePrefix, abbreviation, riseSetLine);
}

namespace {

// The object of an ID, deleted on the way out when the database does not keep it.
struct ResolvedObject {
    CSkyObject* object = nullptr;
    bool resident = true;
    ResolvedObject(CSkyDatabase* database, const SkyObjectID* id)
    {
        if (database && id) object = database->getSkyObject(id, &resident);
    }
    ~ResolvedObject()
    {
        if (!resident) delete object;
    }
};

}  // namespace

int CSkyChart::getObjectSummaryForID(const SkyObjectID* id, char* buffer, size_t size, bool magnitudePrefix,
                                     bool abbreviation, bool riseSetLine)
{
    ResolvedObject resolved(database(), id);
    if (!resolved.object) return 0;
    return getObjectSummary(resolved.object, buffer, size, magnitudePrefix, abbreviation, riseSetLine);
}

void CSkyChart::getObjectLabelForID(const SkyObjectID* id, char* buffer, size_t size, int designationFlag)
{
    ResolvedObject resolved(database(), id);
    if (resolved.object) getObjectLabel(resolved.object, buffer, size, designationFlag);
}

bool CSkyChart::isObjectObservable(const SkyObjectID* id, double minimumAltitude)
{
    ResolvedObject resolved(database(), id);
    return resolved.object &&
           CObjectInfo(this, objectInfoSettings()).isObjectObservable(resolved.object, minimumAltitude);
}

double CSkyChart::getMoonElongation(CSkyObject* moon, char* buffer, size_t size)
{
    return CObjectInfo(this, objectInfoSettings()).getMoonElongation(moon, buffer, size);
}

bool CSkyChart::isMoonWellPlaced() { return CObjectInfo(this, objectInfoSettings()).isMoonWellPlaced(); }

void CSkyChart::fillSolarSystemBasicInfo(CSkyObject* object, BasicObjectInfo* row, double start, double end)
{
    CObjectInfo(this, objectInfoSettings()).fillSolarSystemBasicInfo(object, row, start, end);
}

void CSkyChart::fillStarBasicInfo(CSkyObject* object, BasicObjectInfo* row)
{
    CObjectInfo(this, objectInfoSettings()).fillStarBasicInfo(object, row);
}

bool CSkyChart::getImagingWindow(const SkyObjectID* id, double* best, double* start, double* end,
                                 double minimumAltitude, double duration, double jd)
{
    if (best) *best = INFINITY;
    ResolvedObject resolved(database(), id);
    return resolved.object && CObjectInfo(this, objectInfoSettings())
                                  .getImagingWindow(resolved.object, best, start, end, minimumAltitude, duration, jd);
}

int CSkyChart::getObjectDesignations(CSkyObject* object, char* buffers, int count, size_t size)
{
    return CObjectInfo(this, objectInfoSettings()).getObjectDesignations(object, buffers, count, size);
}

int CSkyChart::getTonightsBestList(int level, SkyObjectID* ids, int capacity, double minimumAltitude)
{
    return CObjectInfo(this, objectInfoSettings()).getTonightsBestList(level, ids, capacity, minimumAltitude);
}

int CSkyChart::getVisiblePlanetsList(int level, SkyObjectID* ids, int capacity, double minimumAltitude)
{
    return CObjectInfo(this, objectInfoSettings()).getVisiblePlanetsList(level, ids, capacity, minimumAltitude);
}

int CSkyChart::getVisibleDeepSkyList(int level, SkyObjectID* ids, int capacity, double minimumAltitude)
{
    return CObjectInfo(this, objectInfoSettings()).getVisibleDeepSkyList(level, ids, capacity, minimumAltitude);
}

int CSkyChart::getLumisightHighlightList(int editionMask, SkyObjectID* ids, int capacity)
{
    return CObjectInfo(this, objectInfoSettings()).getLumisightHighlightList(editionMask, ids, capacity);
}

int CSkyChart::fillPlanetsTonightInfo(int level, BasicObjectInfo* rows, int capacity)
{
    return CObjectInfo(this, objectInfoSettings()).fillPlanetsTonightInfo(level, rows, capacity);
}

int CSkyChart::fillDeepSkyTonightInfo(int level, BasicObjectInfo* rows, int capacity)
{
    return CObjectInfo(this, objectInfoSettings()).fillDeepSkyTonightInfo(level, rows, capacity);
}
