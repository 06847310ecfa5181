// Searches and sorts that use the chart for positions and the observer.
#include "CSkyChart.h"

#include "SearchContext.h"

int CSkyChart::searchDataFile(CSkyChart* chart, int fileCode, SkyObjectID* ids, int maximum)
{
    return chart ? SearchDataFile(chart, chart->database(), fileCode, ids, maximum) : 0;
}

int CSkyChart::searchAllDataFiles(CSkyChart* chart, SkyObjectID* ids, int maximum)
{
    return chart ? SearchAllDataFiles(chart, chart->database(), ids, maximum) : 0;
}

void CSkyChart::sortSkyObjectIDs(CSkyChart* chart, void* records, int count, size_t recordSize, int sortType)
{
    if (chart) SortSkyObjectIDs(chart, chart->database(), records, count, recordSize, sortType);
}

void CSkyChart::sortSkyObjectIDArray(CSkyChart* chart, SkyObjectID* ids, int count, int sortType)
{
    if (chart) SortSkyObjectIDArray(chart, chart->database(), ids, count, sortType);
}
