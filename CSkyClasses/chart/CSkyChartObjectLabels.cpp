// The texts the chart writes beside objects: an object's label (a common name or a catalogue
// designation, as the label settings say) and the distance text of the measurement.
#include "CSkyChart.h"

#include <cstdio>

#include "CConstellation.h"
#include "CMeteorShower.h"
#include "CPlanet.h"
#include "CStar.h"
#include "CatalogNumbers.h"
#include "DeepSkyDesignations.h"
#include "EngineStrings.h"
#include "SkyObjects.h"

// Produces the texts written beside objects, a label copied into the caller's buffer and a
// distance in a buffer shared by all calls. A label is chosen by kind: solar-system objects and
// features give their name, constellations, asterisms and showers a name or abbreviation, stars
// and deep-sky objects a proper name or catalogue number. Where nothing fits, the buffer is left
// untouched, so the caller should set it beforehand.
void CSkyChart::getObjectLabel(CSkyObject* object, char* buffer, size_t size, bool designation)
{
    if (!object || !buffer || size == 0) return;
    const int type = CSkyObject::getType(object);
    if (IsSolarSystemType(type) || type == kTypeFeature) {
        object->getName(buffer, size);
        return;
    }
    if (type == kTypeConstellation || type == kTypeAsterism || type == kTypeMeteorShower) {
        const char* abbreviation = type == kTypeMeteorShower ? AsMeteorShower(object)->getAbbreviation()
                                                             : AsConstellation(object)->getAbbreviation();
        // Only the value 1 turns abbreviations on, and an object without one falls back to its
        // full name.
        const char* text = layers_.showConstellationAbbreviations == 1 && abbreviation ? abbreviation
                                                                                        : object->getNameText();
        if (text) SafeStrCopy(buffer, text, size);
        return;
    }
    if (!IsStarType(type) && !IsDeepSkyType(type)) return;
    // Deep-sky objects take this path too, so names and catalogue numbers are read through the
    // same interface for both kinds.
    CStar* star = AsStar(object);
    const char* names[1] = {nullptr};
    const bool named = star->getNames(names, 1) > 0 && names[0] && names[0][0];
    const bool proper = IsDeepSkyType(type) ? layers_.showDeepSkyProperNames == 1 : layers_.showStarProperNames == 1;
    if (proper && named) {
        SafeStrCopy(buffer, names[0], size);
        return;
    }
    // Reached when proper names are off or there is none; the first catalogue number then makes
    // the label.
    int64_t number = 0;
    if (star->getCatalogNumbers(&number, 1) > 0) {
        if (IsDeepSkyType(type)) {
            FormatDeepSkyCatalogNumber(number, buffer, size, designation);
        } else {
            Vector3 position;
            star->getCatalogPosition(&position.x);
            FormatStarCatalogNumber(number, &position, buffer, size, designation);
        }
        return;
    }
    // An object without a catalogue number shows its name even with proper names switched off.
    if (named) SafeStrCopy(buffer, names[0], size);
}

// The unit changes at 1,000,000 km to AU and at 0.1 light-years to ly, with fewer decimals as the
// number grows: 0.00257 AU is given in whole kilometres, 1.5 as "1.50 AU".
const char* CSkyChart::formatDistance(double au)
{
    // Overwritten by the next call, so a caller that needs two distances at once has to copy the
    // first.
    static char text[256];
    const double km = au * 149597870.0;
    const double ly = au * 1.5812507335830604e-5;
    if (au < 6.684587153547039e-9)
        snprintf(text, sizeof text, "%.3f km", km);
    else if (km < 10)
        snprintf(text, sizeof text, "%.2f km", km);
    else if (km < 100)
        snprintf(text, sizeof text, "%.1f km", km);
    else if (au < 0.0066845871535470384)
        snprintf(text, sizeof text, "%.0f km", km);
    else if (au < 0.01)
        snprintf(text, sizeof text, "%.5f AU", au);
    else if (au < 0.1)
        snprintf(text, sizeof text, "%.4f AU", au);
    else if (au < 1)
        snprintf(text, sizeof text, "%.3f AU", au);
    else if (au < 10)
        snprintf(text, sizeof text, "%.2f AU", au);
    else if (au < 100)
        snprintf(text, sizeof text, "%.1f AU", au);
    else if (au < 1000)
        snprintf(text, sizeof text, "%.0f AU", au);
    else if (au < 6324.1077380184615)
        snprintf(text, sizeof text, "%.4f ly", ly);
    else if (ly < 1)
        snprintf(text, sizeof text, "%.3f ly", ly);
    else if (ly < 10)
        snprintf(text, sizeof text, "%.2f ly", ly);
    else if (ly < 100)
        snprintf(text, sizeof text, "%.1f ly", ly);
    else
        snprintf(text, sizeof text, "%.0f ly", ly);
    return text;
}
