// The label text of an object on the chart: a proper name or the first catalogue designation,
// as the chart's name switches prefer.
#include "CObjectInfo.h"
#include "CSkyChart.h"

void CSkyChart::getObjectLabel(CSkyObject* object, char* buffer, size_t size, int designationFlag)
{
    FormatObjectLabel(object, buffer, size, designationFlag, document_.showStarProperNames,
                      document_.showDeepSkyProperNames, document_.showConstellationAbbreviations);
}
