// Object searches and sorts seen from an observer: a query (SearchQuery) and an ObserverState in,
// the IDs found or sorted out, by value. Each call works in a sky of its own (ObserverSky) built
// from the observer, so neither the chart nor any other search is touched: searches with
// queries and observers of their own may run on several threads at once.
//
// Sort types (the values of ListMgr's table): 0 none, 1 name, 2 catalogue number, 3 number then
// name, 4 magnitude (brightest first), 5 distance, 6 and 13 right ascension from the zero point,
// 7 declination (northernmost first), 8 azimuth, 9 altitude (highest first), 10 constellation,
// 11 rise time and 12 set time of the observing night, 14 meteor showers by peak solar longitude
// measured from 280.46 degrees (other objects count as 0). Objects that do not load come first
// and objects without a key (no direction, no rise) last; equal keys and any other sort type keep
// the order given.
// Failure: an empty result (no file, no room); see README.md.
#pragma once

#include <atomic>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "SearchQuery.h"
#include "SkyObjectID.h"

class CSkyDatabase;
class ObserverState;

// A sort type and the zero point (radians) of right-ascension sorts.
struct SortOrder {
    int type = 0;
    double raZero = 0.0;
};

// One catalogue file, or every file the query's type range can reach (solar system, stars and
// Tycho stars, deep sky), with positions, horizon and time window seen from the observer.
std::vector<SkyObjectID> SearchCatalogFile(const CSkyDatabase& database, const SearchQuery& query,
                                           const ObserverState& observer, int fileCode, int maximum);
// With a cancel flag, a search whose flag is set (from any thread) lets no further object pass
// and ends soon after: a long time window is tested minute by minute for every candidate.
std::vector<SkyObjectID> SearchAllCatalogFiles(const CSkyDatabase& database, const SearchQuery& query,
                                               const ObserverState& observer, int maximum,
                                               const std::atomic<bool>* cancelled = nullptr);
// The free-text search (CSkyDatabase::findByText) seen from the observer.
std::vector<SkyObjectID> SearchText(const CSkyDatabase& database, const SearchQuery& query,
                                    const ObserverState& observer, const char* text, int maximum);

// 0 when equal; otherwise ordered by catalogue code, then by the number inside the catalogue.
int CompareCatalogNumbers(int64_t a, int64_t b);

// The sort keys of a list of IDs and their order: made once per sort (objects loaded and brought
// to the observer's instant once each), then handed to std::sort as its comparison of positions.
class SkyObjectOrder {
public:
    // observer null: objects as stored, no horizon and no rise or set.
    SkyObjectOrder(const CSkyDatabase& database, const ObserverState* observer, const SkyObjectID* ids, size_t count,
                   SortOrder order);
    // Whether the ID at position a comes before the one at position b (a strict weak order).
    bool operator()(size_t a, size_t b) const;

private:
    struct Key {
        int rank = 1;  // 0 not loaded, 1 keyed, 2 no key
        double value = 0.0;
    };
    const SkyObjectID* ids_;
    SortOrder order_;
    std::vector<Key> keys_;
};

// Sorts IDs, or records of recordSize bytes that each begin with a SkyObjectID, by the order;
// sort type 0 sorts nothing.
void SortSkyObjectIDs(const CSkyDatabase& database, const ObserverState* observer, SkyObjectID* ids, size_t count,
                      SortOrder order);
void SortSkyObjectRecords(const CSkyDatabase& database, const ObserverState* observer, void* records, size_t count,
                          size_t recordSize, SortOrder order);
std::vector<SkyObjectID> SortedSkyObjectIDs(const CSkyDatabase& database, const ObserverState* observer,
                                            std::vector<SkyObjectID> ids, SortOrder order);
