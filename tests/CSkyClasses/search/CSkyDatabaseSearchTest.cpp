// Object search over one catalogue: the criteria and their reset, the name and number searches
// through the indexes, the region walk with its pre-test, and duplicate handling.
#include "CatalogNumbers.h"
#include "CSkyDatabase.h"
#include "DeepSkyDesignations.h"
#include "DeepSkyFixture.h"
#include "SkyMath.h"
#include "TemporaryPaths.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr int64_t kMessier = 50, kIC = 52;

// A small deep-sky file written by the engine's own classes: a root region with the whole sphere
// and two flat child regions (+x face and -x face), each holding objects of its magnitudes.
const DeepSkyRow kObjects[] = {
    {kTypeGalaxy, 0.186, 0.720, 3.4f, {"Andromeda Galaxy", "Andromeda Nebula"}, {"M 31", "NGC 224"}, 0},
    {kTypeBrightNebula, 1.464, -0.094, 4.0f, {"Orion Nebula"}, {"M 42", "NGC 1976"}, 0},
    {kTypeOpenCluster, 1.00, 0.42, 1.6f, {"Pleiades", "Seven Sisters"}, {"M 45"}, 0},
    // Brighter than its region claims: only a walk that skips the region by its magnitudes
    // misses it.
    {kTypeGalaxy, 0.30, 0.10, 9.0f, {"Andromeda's Neighbour"}, {"IC 10"}, 1},
    {kTypeGlobularCluster, 3.40, 0.15, 9.5f, {"Faint Cluster"}, {"NGC 5000"}, 2},
    {kTypeGalaxy, 3.50, -0.30, 12.5f, {"Pleiad Galaxy"}, {"IC 4000"}, 2},
};

class SearchTest : public ::testing::Test {
protected:
    SearchTest()
    {
        folder_ = testpaths::MakeTemporaryFolder("skysearch");
        CSkyDataWriter writer;
        const float sphereLo[3] = {-1, -1, -1}, sphereHi[3] = {1, 1, 1};
        writer.addRegion(0, 1.6f, 4.0f, sphereLo, sphereHi);
        const float plusXLo[3] = {1, -1, -1}, plusXHi[3] = {1, 1, 1};
        writer.addRegion(1, 11.0f, 11.0f, plusXLo, plusXHi);
        const float minusXLo[3] = {-1, -1, -1}, minusXHi[3] = {-1, 1, 1};
        writer.addRegion(2, 9.5f, 12.5f, minusXLo, minusXHi);
        EXPECT_TRUE(AddDeepSkyRows(writer, kObjects));
        EXPECT_TRUE(writer.write((folder_ + "/DeepSky.skydat").c_str(), CSkyDataWriter::ByteOrder::kLittle,
                                 CSkyDataWriter::Form::kSingleFile));
        db_ = std::make_unique<CSkyDatabase>(folder_.c_str());
        EXPECT_NE(db_->openDeepSkyDataFile("DeepSky.skydat"), nullptr);
        db_->resetSearchFilter();
    }
    ~SearchTest() override
    {
        db_.reset();
        fs::remove_all(folder_);
    }

    // The first names of the objects an ID list points to, and the names the IDs carry.
    std::multiset<std::string> objectNames(const SkyObjectID* ids, int count)
    {
        const std::vector<std::string> names = FirstNamesOf(db_.get(), ids, count);
        return std::multiset<std::string>(names.begin(), names.end());
    }
    static std::multiset<std::string> idNames(const SkyObjectID* ids, int count)
    {
        std::multiset<std::string> names;
        for (int i = 0; i < count; i++) names.insert(ids[i].name);
        return names;
    }

    std::string folder_;
    std::unique_ptr<CSkyDatabase> db_;
    SkyObjectID ids_[32];
};

TEST(SearchCriteria, ResetOpensEveryCriterionButKeepsListAllMatches)
{
    CSkyDatabase db("");
    EXPECT_TRUE(db.getListAllMatches());
    db.setListAllMatches(false);
    db.setCaseSensitive(true);
    db.setWholeName(true);
    db.setSubstring(true);
    db.setLocalizedNameSearch(true);
    db.setSearchName("Vega");
    db.setSearchCatalogNumber(MakeCatalogNumber(kMessier, 31));
    db.searchQuery().typeMin = 10;
    db.searchQuery().magnitudeMax = 6;
    db.searchQuery().distanceMax = 100;
    db.searchQuery().timeWindowStart = 2460000.5;
    db.searchQuery().regionMax = 7;
    db.searchQuery().constellation = 3;
    db.setCatalogNumberList({1, 2});
    db.selectSatelliteCategory(20);

    db.resetSearchFilter();
    EXPECT_FALSE(db.getListAllMatches());
    EXPECT_FALSE(db.getCaseSensitive());
    EXPECT_FALSE(db.getWholeName());
    EXPECT_FALSE(db.getSubstring());
    EXPECT_FALSE(db.getLocalizedNameSearch());
    EXPECT_EQ(db.getSearchName(), nullptr);
    EXPECT_EQ(db.getSearchCatalogNumber(), 0);
    EXPECT_EQ(db.getTypeMin(), 1);
    EXPECT_EQ(db.getTypeMax(), 42);
    EXPECT_EQ(db.getDistanceMin(), 0.0);
    EXPECT_EQ(db.getDistanceMax(), kInf);
    EXPECT_EQ(db.getMagnitudeMin(), -kInf);
    EXPECT_EQ(db.getMagnitudeMax(), kInf);
    EXPECT_EQ(db.getRAMin(), -kInf);
    EXPECT_EQ(db.getDecMax(), kInf);
    EXPECT_EQ(db.getSizeMin(), 0.0f);
    EXPECT_EQ(db.getSizeMax(), kInf);
    EXPECT_EQ(db.getTimeWindowStart(), -kInf);
    EXPECT_EQ(db.getTimeWindowEnd(), kInf);
    EXPECT_EQ(db.getAltitudeMin(), -kInf);
    EXPECT_EQ(db.getAzimuthMax(), kInf);
    EXPECT_EQ(db.getSeparationMin(), 0.0f);
    EXPECT_EQ(db.getSeparationMax(), kInf);
    EXPECT_EQ(db.getConstellation(), 0);
    EXPECT_EQ(db.getRegionMin(), 0);
    EXPECT_EQ(db.getRegionMax(), -1);
    EXPECT_TRUE(db.getCatalogNumberList().empty());
    for (int c : {0, 20, 255}) EXPECT_TRUE(db.getSatelliteCategory(c)) << c;
}

TEST(SearchCriteria, SatelliteCategoriesOutsideTheTableAreIgnored)
{
    CSkyDatabase db("");
    db.selectSatelliteCategory(20);
    EXPECT_TRUE(db.getSatelliteCategory(20));
    EXPECT_FALSE(db.getSatelliteCategory(0));
    EXPECT_FALSE(db.getSatelliteCategory(256));
    EXPECT_FALSE(db.getSatelliteCategory(-1));
    db.setSatelliteCategory(300, true);
    db.setSatelliteCategory(5, true);
    bool flags[256];
    db.getSatelliteCategories(flags);
    int on = 0;
    for (bool f : flags) on += f;
    EXPECT_EQ(on, 2);
    flags[7] = true;
    db.setSatelliteCategories(flags);
    EXPECT_TRUE(db.getSatelliteCategory(7));
}

TEST_F(SearchTest, NameSearchMatchesBeginningsWithoutRegardToCaseAndWholeNamesOnRequest)
{
    db_->setListAllMatches(false);
    int n = db_->searchByName("andromeda", kDeepSkyFile, ids_, 32);
    // M 31 through both of its names, listed once; the galaxy near it by its own name.
    EXPECT_EQ(objectNames(ids_, n), (std::multiset<std::string>{"Andromeda Galaxy", "Andromeda's Neighbour"}));
    EXPECT_EQ(db_->getSearchName(), nullptr) << "the helper clears the text it set";

    db_->setWholeName(true);
    n = db_->searchByName("ANDROMEDA NEBULA", kDeepSkyFile, ids_, 32);
    ASSERT_EQ(n, 1);
    EXPECT_STREQ(ids_[0].name, "Andromeda Nebula") << "reported under the name that matched";
    EXPECT_EQ(ids_[0].catalogNumber, MakeCatalogNumber(kMessier, 31));
    EXPECT_EQ(ids_[0].type, kTypeGalaxy);

    db_->setCaseSensitive(true);
    EXPECT_EQ(db_->searchByName("ANDROMEDA NEBULA", kDeepSkyFile, ids_, 32), 0);
}

TEST_F(SearchTest, ListingEveryMatchReportsTheNameThatMatched)
{
    // The index gives each object once, under the first of its names that matched.
    db_->setListAllMatches(true);
    int n = db_->searchByName("Andromeda N", kDeepSkyFile, ids_, 32);
    EXPECT_EQ(idNames(ids_, n), (std::multiset<std::string>{"Andromeda Nebula"}));
    n = db_->searchByName("Andromeda", kDeepSkyFile, ids_, 32);
    EXPECT_EQ(objectNames(ids_, n), (std::multiset<std::string>{"Andromeda Galaxy", "Andromeda's Neighbour"}));
    EXPECT_EQ(db_->searchByName("Andromeda", kDeepSkyFile, ids_, 2), 2) << "the maximum holds";
    EXPECT_EQ(db_->searchByName("Andromeda", kDeepSkyFile, ids_, 0), 0);
    EXPECT_EQ(db_->searchByName("Andromeda", kStarsFile, ids_, 32), 0) << "no such file";
}

TEST_F(SearchTest, CatalogueNumbersAndWholeCataloguesComeThroughTheIndexes)
{
    const int64_t ngc5000 = ParseDeepSkyDesignationValue("NGC 5000", kTypeGlobularCluster);
    int n = db_->searchByCatalogNumber(ngc5000, kDeepSkyFile, ids_, 32);
    ASSERT_EQ(n, 1);
    EXPECT_STREQ(ids_[0].name, "Faint Cluster");
    EXPECT_EQ(ids_[0].catalogNumber, ngc5000) << "the number that matched";
    EXPECT_EQ(db_->getSearchCatalogNumber(), 0);

    // Number 0 of a code stands for the whole catalogue.
    n = db_->searchByCatalogNumber(MakeCatalogNumber(kMessier, 0), kDeepSkyFile, ids_, 32);
    EXPECT_EQ(objectNames(ids_, n), (std::multiset<std::string>{"Andromeda Galaxy", "Orion Nebula", "Pleiades"}));
    n = db_->searchByCatalogNumber(MakeCatalogNumber(kIC, 0), kDeepSkyFile, ids_, 32);
    EXPECT_EQ(objectNames(ids_, n), (std::multiset<std::string>{"Andromeda's Neighbour", "Pleiad Galaxy"}));

    // The other criteria still apply to what the index gives.
    db_->searchQuery().typeMin = db_->searchQuery().typeMax = kTypeBrightNebula;
    n = db_->searchByCatalogNumber(MakeCatalogNumber(kMessier, 0), kDeepSkyFile, ids_, 32);
    EXPECT_EQ(objectNames(ids_, n), (std::multiset<std::string>{"Orion Nebula"}));
}

TEST_F(SearchTest, CatalogueNumberListReplacesNumberAndName)
{
    db_->setCatalogNumberList({MakeCatalogNumber(kMessier, 42), MakeCatalogNumber(kIC, 0)});
    int n = db_->search(kDeepSkyFile, ids_, 32);
    EXPECT_EQ(objectNames(ids_, n),
              (std::multiset<std::string>{"Orion Nebula", "Andromeda's Neighbour", "Pleiad Galaxy"}));
}

TEST_F(SearchTest, RegionWalkSkipsRegionsOutsideTheMagnitudeAndIdentifierRanges)
{
    // No number and no text: every region is walked, its magnitudes tested before its records;
    // region 1 claims nothing brighter than 11, so its galaxy of magnitude 9 is not reached.
    db_->searchQuery().magnitudeMax = 10.0f;
    int n = db_->search(kDeepSkyFile, ids_, 32);
    EXPECT_EQ(objectNames(ids_, n),
              (std::multiset<std::string>{"Andromeda Galaxy", "Orion Nebula", "Pleiades", "Faint Cluster"}));

    db_->resetSearchFilter();
    db_->searchQuery().regionMin = db_->searchQuery().regionMax = 0;  // the root only
    n = db_->search(kDeepSkyFile, ids_, 32);
    EXPECT_EQ(n, 3);

    db_->resetSearchFilter();
    db_->searchQuery().magnitudeMin = 12.0f;  // only region 2 reaches magnitude 12
    n = db_->search(kDeepSkyFile, ids_, 32);
    EXPECT_EQ(objectNames(ids_, n), (std::multiset<std::string>{"Pleiad Galaxy"}));
}

TEST(StarFileSearch, RegionsAreSkippedByTheMagnitudeSeenFromTheirNearSide)
{
    // A star file's boxes are in parsecs around the Sun and carry absolute magnitudes. With a
    // magnitude limit of 6, a region 1000 pc away whose brightest star has M = 0 (m = M + 5 log10(d
    // / 10) = 10 from its near side) is skipped before its records are read, even though its star
    // claims magnitude 3; a region 10 pc away with M = 4 (m about 4) is walked.
    const std::string folder = testpaths::MakeTemporaryFolder("skystars");
    CSkyDataWriter writer;
    const float rootLo[3] = {-2000, -2000, -2000}, rootHi[3] = {2000, 2000, 2000};
    const float nearLo[3] = {9, -1, -1}, nearHi[3] = {11, 1, 1};
    const float farLo[3] = {999, -1, -1}, farHi[3] = {1001, 1, 1};
    writer.addRegion(0, 0.0f, 4.0f, rootLo, rootHi);
    writer.addRegion(1, 4.0f, 4.0f, nearLo, nearHi);
    writer.addRegion(2, 0.0f, 0.0f, farLo, farHi);
    const DeepSkyRow stars[] = {{kTypeStar, 0.0, 0.0, 4.0f, {"Near Star"}, {"HD 1"}, 1},
                                {kTypeStar, 0.0, 0.0, 3.0f, {"Far Star"}, {"HD 2"}, 2}};
    ASSERT_TRUE(AddDeepSkyRows(writer, stars));
    ASSERT_TRUE(writer.write((folder + "/Stars.skydat").c_str(), CSkyDataWriter::ByteOrder::kLittle,
                             CSkyDataWriter::Form::kSingleFile));
    CSkyDatabase db(folder.c_str());
    ASSERT_NE(db.openTychoStarsFile("Stars.skydat"), nullptr);
    SkyObjectID ids[8];
    db.resetSearchFilter();
    db.searchQuery().magnitudeMax = 6.0f;
    EXPECT_EQ(FirstNamesOf(&db, ids, db.search(kTychoStarsFile, ids, 8)), std::vector<std::string>{"Near Star"});
    db.searchQuery().magnitudeMax = 11.0f;  // now the far region may hold a match
    EXPECT_EQ(db.search(kTychoStarsFile, ids, 8), 2);
    fs::remove_all(folder);
}

TEST_F(SearchTest, SkyWindowAndTimeWindow)
{
    // Right ascension 0 to 1.2 rad, north of the equator: M 31, M 45 and IC 10.
    db_->searchQuery().raMin = 0.0f;
    db_->searchQuery().raMax = 1.2f;
    db_->searchQuery().decMin = 0.0f;
    db_->searchQuery().decMax = 1.5f;
    int n = db_->search(kDeepSkyFile, ids_, 32);
    EXPECT_EQ(objectNames(ids_, n),
              (std::multiset<std::string>{"Andromeda Galaxy", "Pleiades", "Andromeda's Neighbour"}));

    // Above 60 degrees altitude at latitude +41 degrees within one day: M 31 (declination 41.3
    // degrees) and the Pleiades (24 degrees, culminating at 73) get that high; the others
    // culminate below 60 degrees.
    db_->resetSearchFilter();
    db_->setSearchObserverPlace(0.0, 41.0 * kDegToRad);
    db_->searchQuery().timeWindowStart = 2460000.5;
    db_->searchQuery().timeWindowEnd = 2460001.5;
    db_->searchQuery().altitudeMin = 60.0f * static_cast<float>(kDegToRad);
    db_->searchQuery().altitudeMax = 1.6f;
    db_->searchQuery().azimuthMin = -1.0f;
    db_->searchQuery().azimuthMax = 7.0f;
    n = db_->search(kDeepSkyFile, ids_, 32);
    EXPECT_EQ(objectNames(ids_, n), (std::multiset<std::string>{"Andromeda Galaxy", "Pleiades"}));
    db_->searchQuery().timeWindowEnd = db_->searchQuery().timeWindowStart;
    EXPECT_EQ(db_->search(kDeepSkyFile, ids_, 32), 0) << "an empty window holds no minute";
}

TEST(SearchResults, DuplicatesByPlaceNumberOrName)
{
    SkyObjectID ids[2] = {};
    ids[0] = SkyObjectID{kDeepSkyFile, 3, 4, MakeCatalogNumber(kMessier, 31), "Andromeda Galaxy", kTypeGalaxy};
    EXPECT_TRUE(IsSearchResultPresent(kDeepSkyFile, 3, 4, 0, "", ids, 1));
    EXPECT_TRUE(IsSearchResultPresent(kDeepSkyFile, 9, 9, MakeCatalogNumber(kMessier, 31), "", ids, 1));
    // Two different objects with the same non-empty name count as one.
    EXPECT_TRUE(IsSearchResultPresent(kStarsFile, 9, 9, 0, "Andromeda Galaxy", ids, 1));
    EXPECT_FALSE(IsSearchResultPresent(kDeepSkyFile, 3, 5, 0, "", ids, 1));
    EXPECT_FALSE(IsSearchResultPresent(kDeepSkyFile, 3, 4, 0, "", ids, 0));

    CSkyDatabase db("");
    db.setListAllMatches(false);
    EXPECT_EQ(db.addSearchResult(db.searchQuery(), ids, 1, kDeepSkyFile, 3, 4, 0, "Other", kTypeGalaxy), 0);
    EXPECT_EQ(db.addSearchResult(db.searchQuery(), ids, 1, kDeepSkyFile, 3, 5, 0, "Other", kTypeGalaxy), 1);
    EXPECT_STREQ(ids[1].name, "Other");
    db.setListAllMatches(true);
    EXPECT_EQ(db.addSearchResult(db.searchQuery(), ids, 1, kDeepSkyFile, 3, 4, 0, "Again", kTypeGalaxy), 1);
}

}  // namespace
