// Object lists built from a small deep-sky catalogue written by the engine's own writer: the
// sort keys, the lists table (including the list of both NGC and IC objects), the free-text and
// number searches, the horizon filter with a chart, and the built-in object tables.
#include "BuiltInObjectTables.h"
#include "CatalogNumbers.h"
#include "CMeteorShower.h"
#include "CSkyDatabase.h"
#include "CSkyMechanics.h"
#include "DeepSkyDesignations.h"
#include "DeepSkyFixture.h"
#include "ListMgr.h"
#include "ObjectSearch.h"
#include "ObserverState.h"
#include "RecordFields.h"
#include "SkyMath.h"
#include "SolarSystemCatalogue.h"
#include "TemporaryPaths.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Sorts n IDs seen from the chart (null: objects as stored).
void SortIDs(CSkyMechanics* chart, CSkyDatabase* db, SkyObjectID* ids, int n, int type, double raZero = 0.0)
{
    // The sorter takes the observer by pointer, so the state made from the chart has to live until
    // the call returns. Without a chart it gets a null observer, while the sort type and the right
    // ascension zero are passed on unchanged.
    if (chart) {
        const ObserverState observer(*chart);
        SortSkyObjectIDs(*db, &observer, ids, static_cast<size_t>(n), SortOrder{type, raZero});
    } else {
        SortSkyObjectIDs(*db, nullptr, ids, static_cast<size_t>(n), SortOrder{type, raZero});
    }
}

// Right ascension and declination are in radians, and the last field is the region number. The
// order of the rows fixes their record index. Names with a shared beginning (Andromeda, Pleiad)
// test ties in sorting and searching. Andromeda Galaxy and Orion Nebula carry two numbers each,
// and Pleiades has only its Messier number, so the catalogue lists differ in length.
const DeepSkyRow kObjectsObjectLists[] = {
    {kTypeGalaxy, 0.186, 0.720, 3.4f, {"Andromeda Galaxy"}, {"M 31", "NGC 224"}, 0},
    {kTypeBrightNebula, 1.464, -0.094, 4.0f, {"Orion Nebula"}, {"M 42", "NGC 1976"}, 0},
    {kTypeOpenCluster, 1.00, 0.42, 1.6f, {"Pleiades"}, {"M 45"}, 0},
    {kTypeGalaxy, 0.30, 0.10, 9.0f, {"Andromeda's Neighbour"}, {"IC 10"}, 0},
    {kTypeGlobularCluster, 3.40, 0.15, 9.5f, {"Faint Cluster"}, {"NGC 5000"}, 0},
    {kTypeGalaxy, 3.50, -0.30, 12.5f, {"Pleiad Galaxy"}, {"IC 4000"}, 0},
};

// Each test gets its own folder, catalogue file, database and chart. ListMgr is used through
// static calls and is handed plain pointers to the database and chart, so the fixture has to
// register them at the start and withdraw them before they are destroyed.
class ObjectListsTest : public ::testing::Test {
protected:
    ObjectListsTest()
    {
        folder_ = testpaths::MakeTemporaryFolder("skylists");
        // The two magnitudes are the brightest and faintest of the rows, 1.6 for Pleiades and 12.5
        // for Pleiad Galaxy; a row added outside that range needs them changed too. EXPECT is used
        // because ASSERT returns from the function, which a constructor does not allow.
        EXPECT_TRUE(WriteOneRegionCatalogue(folder_ + "/DeepSky.skydat", kObjectsObjectLists, 1.6f, 12.5f));
        db_ = std::make_unique<CSkyDatabase>(folder_.c_str());
        EXPECT_NE(db_->openDeepSkyDataFile("DeepSky.skydat"), nullptr);
        chart_ = std::make_unique<CSkyMechanics>(db_.get());
        // A fixed instant, 2025 November 21 at 0h UT, keeps results that depend on the chart the
        // same on whatever day the tests run.
        chart_->setJulianDate(2461000.5);
        ListMgr::setSkyDatabase(db_.get());
        ListMgr::setChart(chart_.get());
    }
    ~ObjectListsTest() override
    {
        // The static state is cleared before the objects go, so that ListMgr is not left with
        // pointers to freed memory. The sort type source and the localizer are cleared as well
        // because tests install lambdas, one of which captures a local variable by reference.
        ListMgr::setSkyDatabase(nullptr);
        ListMgr::setChart(nullptr);
        ListMgr::setSortTypeSource(nullptr);
        ListMgr::setLocalizer(nullptr);
        // The chart was constructed with a pointer to the database, so it is destroyed first.
        chart_.reset();
        db_.reset();
        fs::remove_all(folder_);
    }

    // Every object once, with its first number and first name.
    int allObjects(SkyObjectID* ids)
    {
        // Limits left in the query by an earlier search would hide some of the objects, so the
        // filter is put back before the search.
        db_->resetSearchFilter();
        // With this switched off an object takes one row even if it has two numbers, as M 31 and
        // NGC 224 do for Andromeda Galaxy. It is switched on again below, so the rest of the test
        // searches in the usual way.
        db_->setListAllMatches(false);
        // The limit of 32 is half the size of ids_, which leaves a caller room to append IDs of
        // its own after the result.
        const int n = db_->search(kDeepSkyFile, ids, 32);
        db_->setListAllMatches(true);
        return n;
    }
    std::vector<std::string> names(const SkyObjectID* ids, int count) { return FirstNamesOf(db_.get(), ids, count); }

    std::string folder_;
    std::unique_ptr<CSkyDatabase> db_;
    std::unique_ptr<CSkyMechanics> chart_;
    SkyObjectID ids_[64];
};

using Names = std::vector<std::string>;

TEST_F(ObjectListsTest, EachSortTypeOrdersByItsKey)
{
    // A sort type, the right ascension from which type 6 counts, and the first names in the order
    // expected after sorting.
    struct Case {
        int sortType;
        double raZero;
        Names expected;
    };
    // By name, "Andromeda Galaxy" precedes "Andromeda's Neighbour" because a space sorts before an
    // apostrophe, and "Pleiad Galaxy" precedes "Pleiades" because a space sorts before a letter.
    // Type 4 follows the magnitudes 1.6, 3.4, 4.0, 9.0, 9.5, 12.5. From the zero of 1.2 rad, 1.464
    // is 0.264 ahead, while 1.00 wraps round to 6.083. The order expected for type 13 is that of
    // plain right ascension, 0.186 up to 3.50.
    const Case cases[] = {
        {1,
         0.0,
         {"Andromeda Galaxy", "Andromeda's Neighbour", "Faint Cluster", "Orion Nebula", "Pleiad Galaxy", "Pleiades"}},
        // Messier (50) before NGC (51) before IC (52), then by number.
        {2,
         0.0,
         {"Andromeda Galaxy", "Orion Nebula", "Pleiades", "Faint Cluster", "Andromeda's Neighbour", "Pleiad Galaxy"}},
        {4,
         0.0,
         {"Pleiades", "Andromeda Galaxy", "Orion Nebula", "Andromeda's Neighbour", "Faint Cluster", "Pleiad Galaxy"}},
        // Right ascension counted from 1.2 rad: 1.464 comes first, 1.00 last.
        {6,
         1.2,
         {"Orion Nebula", "Faint Cluster", "Pleiad Galaxy", "Andromeda Galaxy", "Andromeda's Neighbour", "Pleiades"}},
        {13,
         0.0,
         {"Andromeda Galaxy", "Andromeda's Neighbour", "Pleiades", "Orion Nebula", "Faint Cluster", "Pleiad Galaxy"}},
        // Northernmost first.
        {7,
         0.0,
         {"Andromeda Galaxy", "Pleiades", "Faint Cluster", "Andromeda's Neighbour", "Orion Nebula", "Pleiad Galaxy"}},
    };
    for (const Case& c : cases) {
        // The IDs are fetched anew for each case, so that a sort starts from the search order and
        // cannot pass because of what the sort before it left behind.
        const int n = allObjects(ids_);
        ASSERT_EQ(n, 6);
        SortIDs(chart_.get(), db_.get(), ids_, n, c.sortType, c.raZero);
        EXPECT_EQ(names(ids_, n), c.expected) << "sort type " << c.sortType;
    }

    // No sorting, and a type outside the table: every record equal, nothing moves.
    for (int type : {0, 99}) {
        const int n = allObjects(ids_);
        // The search order is the reference here. When no two records differ in their key, only a
        // sort that keeps equal elements in place gives the same names back.
        const Names before = names(ids_, n);
        SortIDs(chart_.get(), db_.get(), ids_, n, type);
        EXPECT_EQ(names(ids_, n), before) << type;
    }
}

TEST_F(ObjectListsTest, RiseAndSetTimesOfTheObservingNight)
{
    // On the equator at the March equinox of 2026 the night's day starts at sunrise, about 06:00
    // UT, when the local sidereal time is about 17.8 h. Objects on the celestial equator rise at
    // hour angle -6 h and set at +6 h, so from that sunrise they rise in the order of right
    // ascension 1, 7, 13, 19 h and set in the order 13, 19, 1, 7 h.
    const DeepSkyRow equator[] = {{kTypeGalaxy, 13 * kHourToRad, 0.0, 9.0f, {"13h"}, {"IC 13"}, 0},
                                  {kTypeGalaxy, 1 * kHourToRad, 0.0, 9.0f, {"1h"}, {"IC 1"}, 0},
                                  {kTypeGalaxy, 19 * kHourToRad, 0.0, 9.0f, {"19h"}, {"IC 19"}, 0},
                                  {kTypeGalaxy, 7 * kHourToRad, 0.0, 9.0f, {"7h"}, {"IC 7"}, 0}};
    // This test uses a database and a chart of its own, so the six objects of the fixture and its
    // chart settings play no part. Both magnitude limits are 9.0, as all four rows have that
    // magnitude.
    ASSERT_TRUE(WriteOneRegionCatalogue(folder_ + "/Equator.skydat", equator, 9.0f, 9.0f));
    CSkyDatabase db(folder_.c_str());
    ASSERT_NE(db.openDeepSkyDataFile("Equator.skydat"), nullptr);
    CSkyMechanics chart(&db);
    chart.setLocation(0.0, 0.0, 0.0);
    chart.setJulianDate(2461120.0);  // 2026 March 20, 12:00 UT
    SkyObjectID ids[4];
    // The IDs are made from record indexes, not by a search, so the input order is known to be
    // 13h, 1h, 19h, 7h, which is neither of the expected orders.
    for (uint16_t i = 0; i < 4; i++) db.fillSkyObjectID(&ids[i], kDeepSkyFile, 0, i, 0, "", 0);
    // With the sidereal time at 17.8 h, the object at 1h rises when it reaches 19 h, 1.2 hours
    // later; those at 7h, 13h and 19h follow after 7.2, 13.2 and 19.2 hours.
    SortIDs(&chart, &db, ids, 4, 11);
    EXPECT_EQ(FirstNamesOf(&db, ids, 4), (Names{"1h", "7h", "13h", "19h"}));
    // Setting comes at right ascension plus 6 h: the object at 13h sets at 19 h sidereal time, 1.2
    // hours after the start, and 19h sets at 1 h, after 7.2 hours. 1h and 7h follow after 13.2 and
    // 19.2 hours.
    SortIDs(&chart, &db, ids, 4, 12);
    EXPECT_EQ(FirstNamesOf(&db, ids, 4), (Names{"13h", "19h", "1h", "7h"}));
}

TEST_F(ObjectListsTest, NumberThenNameAndRecordsThatDoNotLoad)
{
    SkyObjectID ids[4] = {};
    // The names and numbers given here differ from those of the stored records, so the result
    // shows that type 3 orders by what the IDs themselves carry.
    ids[0] = SkyObjectID{kDeepSkyFile, 0, 0, 0, "Zeta", 0};
    ids[1] = SkyObjectID{kDeepSkyFile, 0, 1, MakeCatalogNumber(kCatalogNGC, 7), "B", 0};
    ids[2] = SkyObjectID{kDeepSkyFile, 0, 2, 0, "Alpha", 0};
    ids[3] = SkyObjectID{kDeepSkyFile, 0, 3, MakeCatalogNumber(kCatalogMessier, 80), "A", 0};
    // IDs with a number come first, Messier 80 before NGC 7 although 80 is the larger. The two
    // with number 0 follow in the order of their names.
    SortIDs(nullptr, db_.get(), ids, 4, 3);
    EXPECT_STREQ(ids[0].name, "A");
    EXPECT_STREQ(ids[1].name, "B");
    EXPECT_STREQ(ids[2].name, "Alpha");
    EXPECT_STREQ(ids[3].name, "Zeta");

    // A record whose object does not load sorts before the others.
    int n = allObjects(ids_);
    // The catalogue has six records, so index 999 finds none. The ID goes into the free place
    // after the search result, which is why n + 1 elements are sorted.
    ids_[n] = SkyObjectID{kDeepSkyFile, 0, 999, 0, "gone", 0};
    SortIDs(chart_.get(), db_.get(), ids_, n + 1, 4);
    EXPECT_STREQ(ids_[0].name, "gone");
    // The catalogue decides before the number does, so IC 1 comes after NGC 9999. Within one
    // catalogue the numbers compare as numbers: 2 is before 10, where a comparison of text would
    // put 10 first.
    EXPECT_EQ(CompareCatalogNumbers(MakeCatalogNumber(kCatalogIC, 1), MakeCatalogNumber(kCatalogNGC, 9999)), 1);
    EXPECT_EQ(CompareCatalogNumbers(MakeCatalogNumber(kCatalogNGC, 2), MakeCatalogNumber(kCatalogNGC, 10)), -1);
}

TEST_F(ObjectListsTest, CatalogueListsAndTheNGCICListHoldingBoth)
{
    // A list title and the formatted numbers expected in it. Sets are compared, so this part
    // checks which objects a list holds and leaves their order aside.
    struct Case {
        const char* title;
        std::set<std::string> numbers;
    };
    const Case cases[] = {
        {"Messier Objects", {"M 31", "M 42", "M 45"}},
        {"NGC Objects", {"NGC 224", "NGC 1976", "NGC 5000"}},
        {"IC Objects", {"IC 10", "IC 4000"}},
        {"NGC-IC Objects", {"NGC 224", "NGC 1976", "NGC 5000", "IC 10", "IC 4000"}},
    };
    for (const Case& c : cases) {
        // The IDs of a list carry the number from the catalogue the list is about: Andromeda
        // Galaxy is M 31 in the first list and NGC 224 in the second. Pleiades, which has no NGC
        // or IC number, is missing from the combined list.
        std::shared_ptr<ObjectList> list = ListMgr::getList(c.title);
        std::set<std::string> numbers;
        for (int i = 0; i < list->count(); i++)
            numbers.insert(FormatDeepSkyCatalogNumber(list->list()[i].catalogNumber, nullptr, 0, true));
        EXPECT_EQ(numbers, c.numbers) << c.title;
        EXPECT_NE(list->list(), nullptr);
        EXPECT_FALSE(list->showCommonName());
    }
    // The Messier list comes sorted by catalogue number.
    std::shared_ptr<ObjectList> messier = ListMgr::getList("Messier Objects");
    EXPECT_EQ(names(messier->list(), messier->count()), (Names{"Andromeda Galaxy", "Orion Nebula", "Pleiades"}));
    // The settings selector names the setter for the sort type of this list. Sort type 2 is the
    // order by catalogue number seen in the sort tests, which gives M 31, M 42, M 45.
    EXPECT_EQ(messier->settingsSelector(), "setMessierSort");
    EXPECT_EQ(messier->sortType(), 2);
}

TEST_F(ObjectListsTest, SortTypeComesFromTheSettingsDocumentAndUnknownTitlesGiveEmptyLists)
{
    // Collects the getter names ListMgr asks for, so that the test can check both the name and
    // that it was asked for just once.
    std::vector<std::string> asked;
    // The source answers with a stored sort type, or with -1 where nothing is stored. Here only
    // the NGC list has a stored value.
    ListMgr::setSortTypeSource([&](const std::string& getter) {
        asked.push_back(getter);
        return getter == "ngcSort" ? 1 : -1;
    });
    std::shared_ptr<ObjectList> ngc = ListMgr::getList("NGC Objects");
    EXPECT_EQ(asked, std::vector<std::string>{"ngcSort"});
    EXPECT_EQ(ngc->sortType(), 1);
    EXPECT_EQ(ngc->settingsSelector(), "setNgcSort");
    // By name Faint Cluster precedes Orion Nebula. By number it would be the other way round, NGC
    // 1976 before NGC 5000, so the stored type has really been applied to the objects.
    EXPECT_EQ(names(ngc->list(), ngc->count()), (Names{"Andromeda Galaxy", "Faint Cluster", "Orion Nebula"}));
    EXPECT_EQ(ListMgr::getList("IC Objects")->sortType(), 9) << "no stored value: the default";

    // A title outside the table still gives a list object and not null. It is empty, sorted by
    // name and shows common names, and its empty selector means there is no setting in which to
    // store a sort type.
    std::shared_ptr<ObjectList> other = ListMgr::getList("Favourite Things");
    EXPECT_EQ(other->count(), 0);
    EXPECT_EQ(other->sortType(), 1);
    EXPECT_TRUE(other->showCommonName());
    EXPECT_TRUE(other->settingsSelector().empty());

    SkyObjectID seen{kDeepSkyFile, 0, 2, 0, "Pleiades", 0};
    // The history belongs to ListMgr and not to the fixture, so it is cleared before use, to make
    // the count certain, and again at the end, to leave nothing for other tests.
    ListMgr::clearHistory();
    ListMgr::addSkyObjectIDToHistory(&seen);
    std::shared_ptr<ObjectList> history = ListMgr::getList("History");
    EXPECT_TRUE(history->isHistory());
    // The pointers are compared, not the contents: the history list hands out the array ListMgr
    // keeps and makes no copy. Its sort type 0 leaves the entries in the order in which they are
    // kept.
    EXPECT_EQ(history->list(), ListMgr::history());
    EXPECT_EQ(history->count(), 1);
    EXPECT_EQ(history->sortType(), 0);
    ListMgr::clearHistory();
}

// The observer on the Earth's surface stands on it: "Sun & Planets" lists the Sun and the other
// planets in the file's order, with a chart and without one. From orbit around the Earth (a home
// object) the Earth is a body in view and listed.
TEST_F(ObjectListsTest, SunAndPlanetsLeavesOutTheEarthUnderTheObserver)
{
    ASSERT_TRUE(WriteEventBodiesCatalogue(folder_ + "/SolarSystem.skydat"));
    ASSERT_NE(db_->openSolarSystemFile("SolarSystem.skydat", true), nullptr);
    // The list is asked for again at each call, because what it holds depends on the chart and the
    // home object set at that moment.
    const auto listed = [&] {
        std::shared_ptr<ObjectList> list = ListMgr::getList("Sun & Planets");
        return names(list->list(), list->count());
    };
    const Names fromTheGround = {"Sun", "Mercury", "Venus", "Mars", "Jupiter", "Saturn", "Uranus", "Neptune", "Pluto"};
    EXPECT_EQ(listed(), fromTheGround);
    ListMgr::setChart(nullptr);
    EXPECT_EQ(listed(), fromTheGround) << "without a chart the observer is on the Earth";
    ListMgr::setChart(chart_.get());

    SkyObjectID earth;
    // Planets are numbered outward from the Sun, so 3 is the Earth.
    ASSERT_TRUE(db_->getPlanetSkyObjectID(3, &earth));
    chart_->setHomeObjectID(&earth);
    // Had the home object not been taken over, the list below would be the one seen from the
    // ground, so the test stops here with a clearer failure.
    ASSERT_FALSE(chart_->usesDefaultHome());
    EXPECT_EQ(listed(),
              (Names{"Sun", "Mercury", "Venus", "Earth", "Mars", "Jupiter", "Saturn", "Uranus", "Neptune", "Pluto"}));
    chart_->setHomeObjectID(nullptr);
}

TEST(ListTable, DefaultSortTypesTitlesAndSortNames)
{
    // The sort types given when no setting is stored. A title that is not in the table gives 0, as
    // do lists whose default is no sorting, so the result 0 alone does not tell the two apart.
    const std::pair<const char*, int> defaults[] = {
        {"Tonight's Best", 6},      {"Sun & Planets", 2},  {"Nearest Stars", 5}, {"IC Objects", 9},
        {"Best Variable Stars", 0}, {"Meteor Showers", 1}, {"Not a list", 0}};
    for (const auto& [title, sort] : defaults) EXPECT_EQ(ListMgr::defaultSortTypeForList(title), sort) << title;

    // Sort names match only in their exact case: "distance" gives 0, the same answer as an unknown
    // name. In the other direction type 14 still has a name, and 15 gives an empty string.
    EXPECT_EQ(ListMgr::sortTypeForCString("Distance"), 5);
    EXPECT_EQ(ListMgr::sortTypeForCString("distance"), 0);
    EXPECT_STREQ(ListMgr::cStringForSortType(15), "");
    EXPECT_EQ(ListMgr::localizedStringForSortType(14), "Date");

    // Titles and sort names go through the main string table.
    ListMgr::setLocalizer(
        [](const std::string& text) { return text == "Messier Objects" ? "Objets de Messier" : text; });
    EXPECT_EQ(ListMgr::getTitlesOfLists().size(), 15u);
    // While a localizer is set, titles are compared in their translated form: the French title is
    // found at index 10 and the English one is not found. Default sort types are looked up by the
    // translated title too.
    EXPECT_EQ(ListMgr::indexOfTitle("Objets de Messier"), 10);
    EXPECT_EQ(ListMgr::indexOfTitle("Messier Objects"), -1);
    EXPECT_EQ(ListMgr::defaultSortTypeForList("Objets de Messier"), 2);
    // This test has no fixture to clean up after it, so it removes the localizer itself. The
    // English title is then found again at the same index.
    ListMgr::setLocalizer(nullptr);
    EXPECT_EQ(ListMgr::indexOfTitle("Messier Objects"), 10);
}

TEST_F(ObjectListsTest, FreeTextTriesNumbersNamesAndDesignations)
{
    // Limits in the query, such as an altitude window, could hide matches, so the text searches
    // start from the default filter.
    db_->resetSearchFilter();
    struct Case {
        const char* text;
        Names expected;
    };
    const Case cases[] = {
        {"42", {"Orion Nebula"}},  // a bare number: M 42
        {"224", {"Andromeda Galaxy"}},  // NGC 224
        {"orion", {"Orion Nebula"}},  // a name's beginning, any case
        {"M 45", {"Pleiades"}},  // a designation
        {"IC 4000", {"Pleiad Galaxy"}},
        {"P", {}},  // one letter searches no names
        {"Nowhere", {}},
    };
    for (const Case& c : cases) {
        const int n = db_->searchByText(c.text, ids_, 64);
        EXPECT_EQ(names(ids_, n), c.expected) << c.text;
    }
    // Two objects have names beginning with "Andromeda", so a maximum of 1 really cuts the result
    // short. A maximum of 0 gives no results.
    EXPECT_EQ(db_->searchByText("Andromeda", ids_, 1), 1) << "the maximum holds";
    EXPECT_EQ(db_->searchByText("Andromeda", ids_, 0), 0);
}

TEST_F(ObjectListsTest, CoordinateDesignationsAreFoundByPlace)
{
    // A 2MASS name holds its J2000 place; the object carrying exactly that number is found near it.
    const char* designation = "2MASS 00424433+4116074";
    // The digits give the place 00h 42m 44.33s, +41° 16' 07.4". The row below is placed by the
    // same figures, which come to a right ascension of 10.6847 degrees.
    const int64_t value = ParseDeepSkyDesignationValue(designation, kTypeGalaxy);
    ASSERT_NE(value, 0);
    const DeepSkyRow extra[] = {{kTypeGalaxy,
                                 (0 + 42 / 60.0 + 44.33 / 3600.0) * 15 * kDegToRad,
                                 (41 + 16 / 60.0 + 7.4 / 3600.0) * kDegToRad,
                                 14.0f,
                                 {"Catalogued Galaxy"},
                                 {designation},
                                 0}};
    ASSERT_TRUE(WriteOneRegionCatalogue(folder_ + "/Galaxies.skydat", extra, 14.0f, 14.0f));
    // The galaxy goes into the extension file and not into the deep-sky file the fixture opened,
    // so the search has to go on from one file to the next to find it.
    ASSERT_NE(db_->openGalaxyExtensionFile("Galaxies.skydat"), nullptr);

    EXPECT_EQ(names(ids_, db_->searchByPosition(value, ids_, 64)), Names{"Catalogued Galaxy"});
    EXPECT_EQ(ids_[0].file, kGalaxyExtensionFile) << "the deep-sky file had none, so the extension answered";
    EXPECT_EQ(ids_[0].catalogNumber, value);
    // A Messier number holds no coordinates, so a search by position gives nothing for it, even
    // though M 31 is in the open catalogue.
    EXPECT_EQ(db_->searchByPosition(MakeCatalogNumber(kCatalogMessier, 31), ids_, 64), 0) << "no place in it";
}

TEST_F(ObjectListsTest, GAIAIdentifiersAreLookedUpNearTheirHEALPixPixel)
{
    // Barnard's Star: Gaia DR2 4472832130942575872 at RA 269.452 degrees, Dec +4.693 degrees,
    // 1.83 pc away. Its identifier names the HEALPix pixel of its place, so only the region of
    // the GAIA file around that place is searched: a decoy carrying the same identifier in a
    // region on the far side of the sky is not reached.
    const int64_t value = MakeCatalogNumber(kCatalogGAIA, 4472832130942575872LL);
    char text[64];
    // The rows take their designations as text, so the number is formatted once and given to both
    // stars. The free-text search at the end uses the same string.
    FormatStarCatalogNumber(value, nullptr, text, sizeof text, true);
    const double ra = 269.452 * kDegToRad, dec = 4.693 * kDegToRad, parsecs = 1.83;
    // Region bounds are boxes in space, in parsecs, so the place is turned from angles and
    // distance into rectangular coordinates: about x = -0.017, y = -1.824, z = 0.150.
    const float x = float(parsecs * cos(dec) * cos(ra)), y = float(parsecs * cos(dec) * sin(ra)),
                z = float(parsecs * sin(dec));
    const DeepSkyRow star{kTypeStar, ra, dec, 9.5f, {"Barnard's Star"}, {text}, 1};
    // Adding half a turn to the right ascension and reversing the declination gives the opposite
    // point of the sky, whose coordinates are -x, -y, -z.
    const DeepSkyRow decoy{kTypeStar, ra + kPi, -dec, 9.5f, {"Decoy"}, {text}, 2};
    CSkyDataWriter writer;
    const float all[3] = {-3, -3, -3}, allHi[3] = {3, 3, 3};
    const float nearLo[3] = {x - 0.1f, y - 0.1f, z - 0.1f}, nearHi[3] = {x + 0.1f, y + 0.1f, z + 0.1f};
    const float farLo[3] = {-x - 0.1f, -y - 0.1f, -z - 0.1f}, farHi[3] = {-x + 0.1f, -y + 0.1f, -z + 0.1f};
    // Region 0 spans 3 parsecs either way and so encloses the two small ones. Regions 1 and 2 are
    // boxes 0.2 parsecs wide around the star and the decoy, and their numbers have to agree with
    // the last field of the rows.
    writer.addRegion(0, 9.5f, 9.5f, all, allHi);
    writer.addRegion(1, 9.5f, 9.5f, nearLo, nearHi);
    writer.addRegion(2, 9.5f, 9.5f, farLo, farHi);
    const DeepSkyRow rows[] = {star, decoy};
    ASSERT_TRUE(AddDeepSkyRows(writer, rows));
    ASSERT_TRUE(writer.write((folder_ + "/GAIAStars.skydat").c_str(), CSkyDataWriter::ByteOrder::kLittle,
                             CSkyDataWriter::Form::kSingleFile));
    ASSERT_NE(db_->openGAIAStarsFile("GAIAStars.skydat"), nullptr);

    const int n = db_->searchByPosition(value, ids_, 64);
    EXPECT_EQ(names(ids_, n), Names{"Barnard's Star"});
    ASSERT_EQ(n, 1);
    EXPECT_EQ(ids_[0].file, kGAIAStarsFile);
    // Both stars carry the same identifier, so the region number is what proves that the record
    // came from the box around the right place.
    EXPECT_EQ(ids_[0].region, 1u);
    // The free text of the identifier reaches it through the same lookup.
    EXPECT_EQ(names(ids_, db_->searchByText(text, ids_, 64)), Names{"Barnard's Star"}) << text;
}

TEST_F(ObjectListsTest, HorizonWindowNeedsTheChart)
{
    // Near the north pole every object north of +5 degrees is up and every one south of -5
    // degrees is down, whatever the time.
    chart_->setLocation(0.0, 89.0 * kDegToRad, 0.0);
    db_->resetSearchFilter();
    // The window runs from the horizon to the zenith, in radians. Altitude depends on place and
    // time, which is why the search below is given an observer state made from the chart.
    db_->searchQuery().altitudeMin = 0.0f;
    db_->searchQuery().altitudeMax = static_cast<float>(kHalfPi);
    db_->setListAllMatches(false);
    const std::vector<SkyObjectID> ids =
        SearchCatalogFile(*db_, db_->searchQuery(), ObserverState(*chart_), kDeepSkyFile, 64);
    const Names found = names(ids.data(), static_cast<int>(ids.size()));
    // The order of the results is not part of this test, so the names are compared as sets.
    EXPECT_EQ(std::set<std::string>(found.begin(), found.end()),
              (std::set<std::string>{"Andromeda Galaxy", "Pleiades", "Andromeda's Neighbour", "Faint Cluster"}));
}

TEST_F(ObjectListsTest, MeteorShowersSortByPeakInTheCalendarYear)
{
    // Peak solar longitudes (degrees) from the meteor-shower calendar; the date order counts from
    // 280.46 degrees, the Sun's longitude at the start of January.
    const std::pair<const char*, float> showers[] = {
        {"Geminids", 262.2f}, {"Lyrids", 32.32f}, {"Ursids", 270.7f}, {"Quadrantids", 283.15f}, {"Perseids", 140.0f}};
    CSkyDataWriter writer;
    const float lo[3] = {-1, -1, -1}, hi[3] = {1, 1, 1};
    writer.addRegion(0, 0.0f, 0.0f, lo, hi);
    for (const auto& [name, longitude] : showers) {
        // A record is laid out by hand, field after field, in the order readRecord takes them. The
        // buffer starts as zeros, so whatever lies after the written fields reads as zero.
        uint8_t record[256] = {};
        RecordWriter w(record, sizeof record, false);
        w.write<uint8_t>(kTypeMeteorShower);
        w.writeString(name);
        w.writeString("");
        w.writeString("");
        w.write<uint16_t>(0);
        w.write<uint8_t>(1);
        w.write<uint8_t>(CMeteorShower::kNoPeakHour);
        // The longitudes in the table are in degrees and are stored in radians.
        w.write<float>(longitude * static_cast<float>(kDegToRad));
        CMeteorShower shower(kTypeMeteorShower);
        // The writer takes objects, not raw bytes, so the record is first read into a shower. The
        // last argument must match the one given to RecordWriter above, so that both sides agree
        // on the form of the bytes.
        shower.readRecord(record, sizeof record, false);
        ASSERT_GE(writer.addObject(0, &shower), 0);
    }
    ASSERT_TRUE(writer.write((folder_ + "/Constellations.skydat").c_str(), CSkyDataWriter::ByteOrder::kLittle,
                             CSkyDataWriter::Form::kSingleFile));
    ASSERT_NE(db_->openConstellationsFile("Constellations.skydat"), nullptr);

    std::shared_ptr<ObjectList> byName = ListMgr::getList("Meteor Showers");
    EXPECT_EQ(byName->sortType(), 1);
    // This source answers 14, the type named "Date", whatever getter it is asked for. It affects
    // lists requested from here on; the list already held in byName was made with the default.
    ListMgr::setSortTypeSource([](const std::string&) { return 14; });
    std::shared_ptr<ObjectList> byDate = ListMgr::getList("Meteor Showers");
    // Counted from 280.46 degrees, the Quadrantids lie at 2.69, the Lyrids at 111.86, the Perseids
    // at 219.54, the Geminids at 341.74 and the Ursids at 350.24. By bare longitude the Lyrids
    // would come first and the Quadrantids last.
    EXPECT_EQ(names(byDate->list(), byDate->count()),
              (Names{"Quadrantids", "Lyrids", "Perseids", "Geminids", "Ursids"}));
    EXPECT_EQ(ListMgr::getList("Asterisms")->count(), 0) << "the type range keeps the showers out";
}

TEST(BuiltInTables, RowsParseAndLookupsAnswerByTheFirstMatch)
{
    for (int i = 0; i < kBestObjectCount; i++) {
        BestObjectRow row{};
        ASSERT_TRUE(BestObjectEntry(i, &row));
        // The number of a row comes from parsing its designation, so 0 means text that could not
        // be read. The message counts rows from 1.
        EXPECT_NE(row.number, 0) << "best object row " << i + 1 << " " << row.name;
        EXPECT_GE(row.level, 1);
    }
    for (int i = 0; i < kLumisightHighlightCount; i++) {
        HighlightRow row{};
        ASSERT_TRUE(LumisightHighlightEntry(i, &row));
        EXPECT_NE(row.number, 0) << "highlight row " << i + 1 << " " << row.name;
    }
    for (int i = 0; i < kBestVariableStarCount; i++) {
        VariableStarRow row{};
        ASSERT_TRUE(BestVariableStarEntry(i, &row));
        EXPECT_NE(row.number, 0) << row.name;
    }
    for (int i = 0; i < kBestDoubleStarCount; i++) {
        DoubleStarRow row{};
        ASSERT_TRUE(BestDoubleStarEntry(i, &row));
        EXPECT_NE(row.primary, 0) << row.name;
        EXPECT_NE(row.secondary, 0) << row.name;
    }
    // The row is filled with sevens so that a write would show. An index just past the end and a
    // negative one both return false and leave the level as it was.
    BestObjectRow untouched{7, 7, 7, 7, "x"};
    EXPECT_FALSE(BestObjectEntry(kBestObjectCount, &untouched));
    EXPECT_FALSE(BestObjectEntry(-1, &untouched));
    EXPECT_EQ(untouched.level, 7);

    // The lookup takes all the numbers an object carries, and the galaxy belongs to group 1 under
    // these two. An object that is not a highlight gives 0, so 0 cannot serve as a group number.
    const int64_t m31[] = {ParseDeepSkyDesignationValue("NGC 224", 0), ParseDeepSkyDesignationValue("M 31", 0)};
    EXPECT_EQ(LumisightHighlightGroupOf(m31, 2), 1);
    const int64_t none[] = {MakeCatalogNumber(kCatalogNGC, 1)};
    EXPECT_EQ(LumisightHighlightGroupOf(none, 1), 0);
    const int64_t m8[] = {ParseDeepSkyDesignationValue("M 8", 0)};
    EXPECT_EQ(LumisightHighlightGroupOf(m8, 1), 2);

    NamedNebulaRow nebula{};
    // Positions count from 0, so with eight nebulae 7 is the last one and 8 is refused.
    EXPECT_EQ(GetNamedNebulaCount(), 8);
    ASSERT_TRUE(GetNamedNebulaPosition(3, &nebula));
    EXPECT_STREQ(nebula.name, "Rosette Nebula");
    EXPECT_EQ(nebula.number, ParseDeepSkyDesignationValue("NGC 2237", 0));
    EXPECT_FALSE(GetNamedNebulaPosition(8, &nebula));

    SatelliteRadioRecord records[2];
    EXPECT_EQ(FindSatelliteRadioRecords(25544, records, 2), 0) << "none are supplied";
    // The rows are in ascending order of satellite number, with the three for 25544 side by side.
    // There is one more of them than the result array can hold, which tests the limit.
    const SatelliteRadioRecord table[] = {{7530, "a", "", "", "", "", "", ""},
                                          {25544, "b", "", "", "", "", "", ""},
                                          {25544, "c", "", "", "", "", "", ""},
                                          {25544, "d", "", "", "", "", "", ""},
                                          {43017, "e", "", "", "", "", "", ""}};
    SetSatelliteRadioRecords(table, 5);
    ASSERT_EQ(FindSatelliteRadioRecords(25544, records, 2), 2);
    EXPECT_STREQ(records[0].description, "b");
    EXPECT_STREQ(records[1].description, "c");
    // The supplied table is taken out again, so that the check above for no records also holds
    // when the tests are repeated in one process.
    SetSatelliteRadioRecords(nullptr, 0);
}

}  // namespace
