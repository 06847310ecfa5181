// What a search or a sort needs besides its criteria: the chart that computes positions and gives
// the observer, the database, the sort key and the zero point of right-ascension sorts. One record
// per thread, so that the comparison function of the standard quicksort reaches them without state
// shared between threads. Chart-based searches and sorts set the chart, database and sort type for
// their duration and put the previous values back; the zero point stays until it is set again.
//
// Sort types (the values of ListMgr's table): 0 none, 1 name, 2 catalogue number, 3 number then
// name, 4 magnitude (brightest first), 5 distance, 6 and 13 right ascension from the zero point,
// 7 declination (northernmost first), 8 azimuth, 9 altitude (highest first), 10 constellation,
// 11 rise time and 12 set time of the observing night, 14 meteor showers by peak solar longitude
// measured from 280.46 degrees (other objects count as 0). Any other value keeps every record
// where the sort leaves it (all compare equal).
// Failure: 0 (nothing found: no database, no file, no room); see README.md.
#pragma once

#include <cstddef>
#include <cstdint>

#include "SkyObjectID.h"

class CSkyDatabase;
class CSkyMechanics;

struct SearchContext {
    double raZero = 0.0;  // radians
    CSkyMechanics* chart = nullptr;  // null: positions as stored, observer at 0, 0
    int sortType = 0;
    CSkyDatabase* database = nullptr;
};

// The calling thread's context.
SearchContext& CurrentSearchContext();

// Sets chart, database and (when sortType >= 0) the sort type of the thread's context and puts the
// previous values back when it goes out of scope.
class ScopedSearchContext {
public:
    ScopedSearchContext(CSkyMechanics* chart, CSkyDatabase* database, int sortType = -1);
    ~ScopedSearchContext();
    ScopedSearchContext(const ScopedSearchContext&) = delete;
    ScopedSearchContext& operator=(const ScopedSearchContext&) = delete;

private:
    SearchContext saved_;
};

void SetSortRightAscensionZero(double radians);

// 0 when equal; otherwise ordered by catalogue code, then by the number inside the catalogue.
int CompareCatalogNumbers(int64_t a, int64_t b);
// The comparison of two records that begin with a SkyObjectID, by the context's sort type.
int CompareSkyObjectRecords(const void* a, const void* b);

// Searches one catalogue file, or every file the type range can reach (solar system, stars and
// Tycho stars, deep sky), with the chart as the context's chart; the number of IDs written.
int SearchDataFile(CSkyMechanics* chart, CSkyDatabase* database, int fileCode, SkyObjectID* ids, int maximum);
int SearchAllDataFiles(CSkyMechanics* chart, CSkyDatabase* database, SkyObjectID* ids, int maximum);

// Sorts records (recordSize bytes each, each beginning with a SkyObjectID) or plain IDs by a sort
// type; sort type 0 sorts nothing.
void SortSkyObjectIDs(CSkyMechanics* chart, CSkyDatabase* database, void* records, int count, size_t recordSize,
                      int sortType);
void SortSkyObjectIDArray(CSkyMechanics* chart, CSkyDatabase* database, SkyObjectID* ids, int count, int sortType);
