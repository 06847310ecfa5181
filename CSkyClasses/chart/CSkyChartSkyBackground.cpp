// Whether the observer stands under an atmosphere: on the surface of the Earth or of a body
// that has one. The sky background layer dims the sky's limits by daylight there.
#include "CPlanet.h"
#include "CSkyChart.h"
#include "CSkyObject.h"
#include "SkyObjects.h"

bool CSkyChart::isObserverUnderAtmosphere()
{
    if (!mechanics_.homeObject_) return isObserverNearSurface();
    const int type = CSkyObject::getType(mechanics_.homeObject_);
    if (type != kTypePlanet && type != kTypeMoon) return false;
    return AsPlanet(mechanics_.homeObject_)->hasAtmosphere() && isObserverNearSurface();
}
