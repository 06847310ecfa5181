// Searches and sorts seen from the chart's observer, with the database's own criteria.
#include "CSkyChart.h"

#include "CSkyDatabase.h"
#include "ObjectSearch.h"
#include "ObserverState.h"

#include <algorithm>

namespace {

int CopyOut(const std::vector<SkyObjectID>& found, SkyObjectID* ids, int maximum)
{
    // A negative maximum counts as zero, which keeps the copy's end from falling before its start:
    // 12 found with a maximum of 5 gives 5, with -1 gives 0.
    const int n = std::min(static_cast<int>(found.size()), std::max(maximum, 0));
    if (ids) std::copy(found.begin(), found.begin() + n, ids);
    return n;
}

}  // namespace

int CSkyChart::searchDataFile(CSkyChart* chart, int fileCode, SkyObjectID* ids, int maximum)
{
    if (!chart || !chart->database() || !ids) return 0;
    const CSkyDatabase& db = *chart->database();
    // The maximum bounds the search and then the copy again, so ids is never written past it even
    // if the search returns more.
    return CopyOut(SearchCatalogFile(db, db.searchQuery(), ObserverState(*chart), fileCode, maximum), ids, maximum);
}

int CSkyChart::searchAllDataFiles(CSkyChart* chart, SkyObjectID* ids, int maximum)
{
    if (!chart || !chart->database() || !ids) return 0;
    const CSkyDatabase& db = *chart->database();
    return CopyOut(SearchAllCatalogFiles(db, db.searchQuery(), ObserverState(*chart), maximum), ids, maximum);
}

void CSkyChart::sortSkyObjectIDs(CSkyChart* chart, void* records, int count, size_t recordSize, int sortType)
{
    // Fewer than two records need no sorting, and a negative count must stop here before the cast
    // to size_t makes it huge.
    if (!chart || !chart->database() || count < 2) return;
    const ObserverState observer(*chart);
    SortSkyObjectRecords(*chart->database(), &observer, records, static_cast<size_t>(count), recordSize,
                         SortOrder{sortType, 0.0});
}

void CSkyChart::sortSkyObjectIDArray(CSkyChart* chart, SkyObjectID* ids, int count, int sortType)
{
    // A plain ID array is sorted as records exactly one SkyObjectID long.
    sortSkyObjectIDs(chart, ids, count, sizeof(SkyObjectID), sortType);
}
