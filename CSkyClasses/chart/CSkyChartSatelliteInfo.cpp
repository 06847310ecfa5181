// The chart's satellite flares and notification rows: CObjectInfo run with this chart's settings.
#include "CSkyChart.h"

// Each query here builds a temporary CObjectInfo over this chart, taking objectInfoSettings()
// afresh at the call. The helper ends with the statement, so results reach the caller only through
// the array passed in and the returned int, handed on unchanged.
int CSkyChart::findSatelliteFlares(int maximum, SatelliteFlare* flares, double sunAltitudeLimit, double lowestAltitude,
                                   double faintestMagnitude, double start, double end)
{
    return CObjectInfo(this, objectInfoSettings())
        .findSatelliteFlares(maximum, flares, sunAltitudeLimit, lowestAltitude, faintestMagnitude, start, end);
}

int CSkyChart::fillNotificationObjectsInfo(BasicObjectInfo* rows, int capacity)
{
    return CObjectInfo(this, objectInfoSettings()).fillNotificationObjectsInfo(rows, capacity);
}

int CSkyChart::fillSatellitePassInfo(BasicObjectInfo* rows, int capacity)
{
    return CObjectInfo(this, objectInfoSettings()).fillSatellitePassInfo(rows, capacity);
}
