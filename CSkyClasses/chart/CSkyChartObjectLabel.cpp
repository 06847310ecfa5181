// The label text of an object on the chart: a proper name or the first catalogue designation,
// as the chart's name switches prefer.
#include "CConstellation.h"
#include "CMeteorShower.h"
#include "CSkyChart.h"
#include "CStar.h"
#include "CatalogNumbers.h"
#include "DeepSkyDesignations.h"
#include "SkyObjects.h"

#include <cstdio>

namespace {

void CopyText(char* buffer, size_t size, const char* text)
{
    if (size > 0) std::snprintf(buffer, size, "%s", text ? text : "");
}

}  // namespace

void CSkyChart::getObjectLabel(CSkyObject* object, char* buffer, size_t size, int designationFlag)
{
    if (!object || !buffer || size == 0) return;
    const int type = CSkyObject::getType(object);
    if (AsPlanet(object) || AsPlanetFeature(object)) {
        CopyText(buffer, size, object->getNameText());
        return;
    }
    if (CConstellation* c = AsConstellation(object)) {
        CopyText(buffer, size, layers_.showConstellationAbbreviations ? c->getAbbreviation() : c->getNameText());
        return;
    }
    if (CMeteorShower* shower = AsMeteorShower(object)) {
        CopyText(buffer, size, layers_.showConstellationAbbreviations ? shower->getAbbreviation() : shower->getNameText());
        return;
    }
    const bool deepSky = type >= 10 && type <= 29;
    if (!deepSky && !IsStarLikeType(type)) return;
    const char* names[1] = {nullptr};
    int64_t numbers[1] = {0};
    const int nameCount = GetObjectNames(object, names, 1);
    const int numberCount = GetObjectCatalogNumbers(object, numbers, 1);
    const bool proper = deepSky ? layers_.showDeepSkyProperNames : layers_.showStarProperNames;
    if (proper && nameCount > 0) {
        CopyText(buffer, size, names[0]);
    } else if (numberCount > 0 && numbers[0] != 0) {
        if (deepSky) {
            FormatDeepSkyCatalogNumber(numbers[0], buffer, size, designationFlag != 0);
        } else {
            double p[3];
            object->getPosition(p);
            const Vector3 position = {p[0], p[1], p[2]};
            FormatStarCatalogNumber(numbers[0], &position, buffer, size, designationFlag != 0);
        }
    } else if (nameCount > 0) {
        CopyText(buffer, size, names[0]);
    }
}
