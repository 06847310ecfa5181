#include "CSkyChart.h"

#include "CSkyObject.h"
#include "EngineStrings.h"

CSkyChart::CSkyChart(CSkyDatabase* database, const char* imageDirectory) : CSkyMechanics(database)
{
    SafeStrCopy(imageDirectory_, imageDirectory ? imageDirectory : "", sizeof imageDirectory_);
}

CSkyChart::~CSkyChart() = default;

bool CSkyChart::isInOrbitMode() const
{
    if (!homeObject_) return false;
    int type = CSkyObject::getType(homeObject_);
    return type == kTypeSatellite || type == kTypeSpacecraft || getDisplayCoordSystem() != 2;
}
