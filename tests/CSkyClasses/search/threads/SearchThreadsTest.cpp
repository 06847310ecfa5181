// Searches are values: a free-text search sorted by name and a filter search over the horizon
// and magnitudes sorted by altitude, run on two threads at once over one database, each give
// what they give alone, every time. Run under ThreadSanitizer (make test-threads) this also
// shows the searches and sorts race-free.
#include "CSkyDatabase.h"
#include "CSkyMechanics.h"
#include "DeepSkyFixture.h"
#include "ObjectSearch.h"
#include "ObserverState.h"
#include "SkyMath.h"
#include "TemporaryPaths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

const DeepSkyRow kObjects[] = {
    {kTypeGalaxy, 0.186, 0.720, 3.4f, {"Andromeda Galaxy"}, {"M 31", "NGC 224"}, 0},
    {kTypeBrightNebula, 1.464, -0.094, 4.0f, {"Orion Nebula"}, {"M 42", "NGC 1976"}, 0},
    {kTypeOpenCluster, 1.00, 0.42, 1.6f, {"Pleiades"}, {"M 45"}, 0},
    {kTypeGalaxy, 0.30, 0.10, 9.0f, {"Andromeda's Neighbour"}, {"IC 10"}, 0},
    {kTypeGlobularCluster, 3.40, 0.15, 9.5f, {"Faint Cluster"}, {"NGC 5000"}, 0},
    {kTypeGalaxy, 3.50, -0.30, 12.5f, {"Pleiad Galaxy"}, {"IC 4000"}, 0},
    {kTypeOpenCluster, 2.20, 0.95, 5.2f, {"Northern Cluster"}, {"NGC 3000"}, 0},
    {kTypeGalaxy, 4.80, 0.60, 8.1f, {"Summer Galaxy"}, {"NGC 6000"}, 0},
    {kTypeBrightNebula, 5.60, 0.30, 6.3f, {"Autumn Nebula"}, {"NGC 7000"}, 0},
    {kTypeGlobularCluster, 4.40, -0.50, 7.0f, {"Southern Cluster"}, {"NGC 6100"}, 0},
};

std::vector<std::string> Names(CSkyDatabase& db, const std::vector<SkyObjectID>& ids)
{
    return FirstNamesOf(&db, ids.data(), static_cast<int>(ids.size()));
}

class SearchThreads : public ::testing::Test {
protected:
    SearchThreads()
    {
        folder_ = testpaths::MakeTemporaryFolder("search-threads");
        EXPECT_TRUE(WriteOneRegionCatalogue(folder_ + "/DeepSky.skydat", kObjects, 1.6f, 12.5f));
        db_ = std::make_unique<CSkyDatabase>(folder_.c_str());
        EXPECT_NE(db_->openDeepSkyDataFile("DeepSky.skydat"), nullptr);
        CSkyMechanics chart(db_.get());
        chart.setLocation(0.0, 50.0 * kDegToRad, 0.0);
        chart.setJulianDate(2461000.5);
        observer_ = std::make_unique<ObserverState>(chart);
    }
    ~SearchThreads() override
    {
        db_.reset();
        std::filesystem::remove_all(folder_);
    }

    // "andromeda": the names that begin with it, by name.
    std::vector<SkyObjectID> textSearch() const
    {
        return SortedSkyObjectIDs(*db_, observer_.get(), SearchText(*db_, SearchQuery(), *observer_, "andromeda", 50),
                                  SortOrder{1});
    }
    // Above the horizon and brighter than magnitude 10, highest first.
    std::vector<SkyObjectID> filterSearch() const
    {
        SearchQuery query;
        query.altitudeMin = 0.0f;
        query.altitudeMax = static_cast<float>(kHalfPi);
        query.magnitudeMax = 10.0f;
        return SortedSkyObjectIDs(*db_, observer_.get(), SearchCatalogFile(*db_, query, *observer_, kDeepSkyFile, 50),
                                  SortOrder{9});
    }

    std::string folder_;
    std::unique_ptr<CSkyDatabase> db_;
    std::unique_ptr<ObserverState> observer_;
};

bool SameIDs(const std::vector<SkyObjectID>& a, const std::vector<SkyObjectID>& b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); i++)
        if (a[i].file != b[i].file || a[i].region != b[i].region || a[i].index != b[i].index) return false;
    return true;
}

TEST_F(SearchThreads, TwoSearchesAtOnceGiveWhatEachGivesAlone)
{
    const std::vector<SkyObjectID> text = textSearch();
    const std::vector<SkyObjectID> filter = filterSearch();
    EXPECT_EQ(Names(*db_, text), (std::vector<std::string>{"Andromeda Galaxy", "Andromeda's Neighbour"}));
    // The filter's answer, worked out from the rows: at local sidereal time ~5.6 h from
    // latitude 50, the objects that are up and brighter than 10, ordered by altitude.
    const std::vector<std::string> filterNames = Names(*db_, filter);
    ASSERT_GE(filterNames.size(), 3u);
    EXPECT_EQ(std::find(filterNames.begin(), filterNames.end(), "Pleiad Galaxy"), filterNames.end()) << "too faint";

    constexpr int kRounds = 1000;
    int textMismatches = 0, filterMismatches = 0;
    std::thread a([&] {
        for (int i = 0; i < kRounds; i++)
            if (!SameIDs(textSearch(), text)) textMismatches++;
    });
    std::thread b([&] {
        for (int i = 0; i < kRounds; i++)
            if (!SameIDs(filterSearch(), filter)) filterMismatches++;
    });
    a.join();
    b.join();
    EXPECT_EQ(textMismatches, 0);
    EXPECT_EQ(filterMismatches, 0);
}

}  // namespace
