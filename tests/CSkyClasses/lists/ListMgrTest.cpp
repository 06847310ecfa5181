// The history of selected objects and its "History.txt", and the sort-type table.
#include "CSettings.h"
#include "CSkyDatabase.h"
#include "DeepSkyFixture.h"
#include "ListMgr.h"
#include "TemporaryPaths.h"
#include "TestBridge.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// Builds an identity from file, region and index alone, with the other fields zeroed. The history
// tests use region 1 although the fixture's catalogue has one region, addressed as 0, so adding to
// the history does not depend on the object being found.
SkyObjectID Place(uint32_t region, uint16_t index)
{
    SkyObjectID id{};
    id.file = kDeepSkyFile;
    id.region = region;
    id.index = index;
    return id;
}

// Row order matters: a row's position is the object's index in region 0, so index 1 is the Orion
// Nebula, the name expected after the round trip.
const DeepSkyRow kObjectsListMgr[] = {
    {kTypeGalaxy, 0.186, 0.720, 3.4f, {"Andromeda Galaxy"}, {"M 31", "NGC 224"}, 0},
    {kTypeBrightNebula, 1.464, -0.094, 4.0f, {"Orion Nebula"}, {"M 42"}, 0},
    {kTypeOpenCluster, 1.00, 0.42, 1.6f, {"Pleiades"}, {"M 45"}, 0},
};

// ListMgr keeps its history and database pointer in static state, which outlives a single test.
// Each test therefore gets its own folder and database, and both ends of the fixture clear the
// history.
class HistoryTest : public ::testing::Test {
protected:
    HistoryTest()
    {
        root_ = testpaths::MakeTemporaryFolder("skyhistory");
        fs::create_directories(root_ + "/Documents");
        // Must come before any history is saved or loaded, because this root decides which
        // Documents folder holds History.txt.
        testbridge::SetFolderRoot(root_);
        // The last two arguments are the brightest and faintest magnitudes of the rows, 1.6 and
        // 4.0, and have to follow any change to the table.
        EXPECT_TRUE(WriteOneRegionCatalogue(root_ + "/DeepSky.skydat", kObjectsListMgr, 1.6f, 4.0f));
        db_ = std::make_unique<CSkyDatabase>(root_.c_str());
        EXPECT_NE(db_->openDeepSkyDataFile("DeepSky.skydat"), nullptr);
        ListMgr::setSkyDatabase(db_.get());
        ListMgr::clearHistory();
    }
    ~HistoryTest() override
    {
        ListMgr::clearHistory();
        // ListMgr was given a raw pointer to a database the fixture owns, so it is detached before
        // the database is destroyed.
        ListMgr::setSkyDatabase(nullptr);
        db_.reset();
        testbridge::SetFolderRoot(testpaths::TemporaryPath("zenithara-test"));
        fs::remove_all(root_);
    }
    std::string historyPath() const { return root_ + "/Documents/History.txt"; }
    // A missing file reads as an empty string, not as a failure.
    std::string historyText() const
    {
        std::ifstream in(historyPath());
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // The temporary stream replaces the old content and closes at the end of the statement, so a
    // following load sees the whole text.
    void writeHistoryText(const std::string& text) const { std::ofstream(historyPath()) << text; }

    std::string root_;
    std::unique_ptr<CSkyDatabase> db_;
};

TEST_F(HistoryTest, AddingMovesAnObjectToTheFrontAndDropsTheOldest)
{
    for (uint16_t i = 0; i < 12; i++) {
        SkyObjectID id = Place(1, i);
        ListMgr::addSkyObjectIDToHistory(&id);
    }
    ASSERT_EQ(ListMgr::historyCount(), 12);
    EXPECT_EQ(ListMgr::history()[0].index, 11);

    // Already first: nothing changes, not even the changed flag.
    ListMgr::saveHistory();
    // Saving has to lower the flag first, otherwise the check after the repeated add would prove
    // nothing.
    ASSERT_FALSE(ListMgr::historyChanged());
    SkyObjectID first = Place(1, 11);
    ListMgr::addSkyObjectIDToHistory(&first);
    EXPECT_FALSE(ListMgr::historyChanged());
    EXPECT_EQ(ListMgr::historyCount(), 12);

    // Held at place 10: moves to the front, the count unchanged, the order of the rest kept.
    SkyObjectID tenth = Place(1, 1);
    ListMgr::addSkyObjectIDToHistory(&tenth);
    EXPECT_TRUE(ListMgr::historyChanged());
    EXPECT_EQ(ListMgr::historyCount(), 12);
    const int expected[] = {1, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 0};
    for (int i = 0; i < 12; i++) EXPECT_EQ(ListMgr::history()[i].index, expected[i]) << i;

    // The 51st distinct object drops the oldest.
    for (uint16_t i = 100; i < 138; i++) {
        SkyObjectID id = Place(1, i);
        ListMgr::addSkyObjectIDToHistory(&id);
    }
    // 12 entries plus the 38 new ones, 100 to 137, fill the history exactly, so index 0 is still
    // last.
    EXPECT_EQ(ListMgr::historyCount(), ListMgr::kHistorySize);
    EXPECT_EQ(ListMgr::history()[ListMgr::kHistorySize - 1].index, 0);
    SkyObjectID more = Place(1, 200);
    ListMgr::addSkyObjectIDToHistory(&more);
    EXPECT_EQ(ListMgr::historyCount(), ListMgr::kHistorySize);
    EXPECT_EQ(ListMgr::history()[0].index, 200);
    // Index 0 fell out. Index 2 is now last, not 1, because 1 was moved to the front earlier.
    EXPECT_EQ(ListMgr::history()[ListMgr::kHistorySize - 1].index, 2);
}

TEST_F(HistoryTest, HistoryRoundTripsThroughItsFile)
{
    // With no file even an empty history is written.
    EXPECT_TRUE(ListMgr::saveHistory());
    EXPECT_EQ(historyText(), "HistoryVersion=3.0\n");
    EXPECT_FALSE(ListMgr::saveHistory()) << "no change and the file exists";

    // Added as 2, 0, 1, so the newest-first order in the file and after loading is 1, 0, 2.
    for (uint16_t i : {2, 0, 1}) {
        SkyObjectID id;
        db_->fillSkyObjectID(&id, kDeepSkyFile, 0, i, 0, "", 0);
        ListMgr::addSkyObjectIDToHistory(&id);
    }
    EXPECT_TRUE(ListMgr::saveHistory());
    const std::string text = historyText();
    // Searching backwards from position 0 matches only at the start, so this checks the header and
    // the first entry. ObjectID holds file, region and index.
    EXPECT_EQ(text.rfind("HistoryVersion=3.0\nSkyObject=BeginObject\n\tObjectID=4,0,1\n", 0), 0u) << text;
    EXPECT_NE(text.find("\tCommonName=Orion Nebula\n"), std::string::npos) << text;
    EXPECT_NE(text.find("EndObject=SkyObject\n"), std::string::npos) << text;

    // Emptied so that the three entries found afterwards can only have come from the file.
    ListMgr::clearHistory();
    ASSERT_TRUE(ListMgr::loadHistory());
    ASSERT_EQ(ListMgr::historyCount(), 3);
    const uint16_t order[] = {1, 0, 2};
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(ListMgr::history()[i].file, kDeepSkyFile);
        EXPECT_EQ(ListMgr::history()[i].index, order[i]);
    }
    EXPECT_STREQ(ListMgr::history()[0].name, "Orion Nebula");
    EXPECT_FALSE(ListMgr::historyChanged()) << "loading is not a change";
}

TEST_F(HistoryTest, DamagedOrHostileFilesLeaveTheHistoryOrReadSafely)
{
    // Index 2 differs from the index 1 in the file without a header, so a wrongly accepted load
    // would show.
    SkyObjectID kept;
    db_->fillSkyObjectID(&kept, kDeepSkyFile, 0, 2, 0, "", 0);
    ListMgr::addSkyObjectIDToHistory(&kept);

    // Missing, not a history, nested past the reader's bound: the history stays.
    EXPECT_FALSE(ListMgr::loadHistory());
    writeHistoryText("SkyObject=BeginObject\n\tObjectID=4,0,1\nEndObject=SkyObject\n");
    EXPECT_FALSE(ListMgr::loadHistory());
    // 400 objects are opened and none closed, which makes each one nest inside the previous.
    std::string deep = "HistoryVersion=3.0\n";
    for (int i = 0; i < 400; i++) deep += "SkyObject=BeginObject\n";
    writeHistoryText(deep);
    EXPECT_FALSE(ListMgr::loadHistory());
    ASSERT_EQ(ListMgr::historyCount(), 1);
    EXPECT_EQ(ListMgr::history()[0].index, 2);

    // Sixty entries: the first fifty are read. Entries that read as nothing are skipped; a
    // reference to a place that does not exist, carrying no name, cannot be read.
    std::string many = "HistoryVersion=whatever\n";
    many += "SkyObject=BeginObject\n\tObjectID=4,99999,7\nEndObject=SkyObject\n";
    for (int i = 0; i < 60; i++)
        many += "SkyObject=BeginObject\n\tObjectID=4,0," + std::to_string(i % 3) + "\nEndObject=SkyObject\n";
    writeHistoryText(many);
    ASSERT_TRUE(ListMgr::loadHistory());
    // The unreadable entry uses up one of the fifty reads, leaving 49. Those repeat just three
    // objects, so loading keeps duplicates, unlike adding, which moves an existing entry.
    EXPECT_EQ(ListMgr::historyCount(), 49) << "50 objects read, the first of them unreadable";
}

TEST(SortTypes, KeysAndValues)
{
    EXPECT_EQ(ListMgr::numSortTypes(), 15);
    // Keys match by exact case; an unknown or null key gives 0.
    EXPECT_EQ(ListMgr::sortTypeForCString("Distance"), 5);
    EXPECT_EQ(ListMgr::sortTypeForCString("distance"), 0);
    EXPECT_EQ(ListMgr::sortTypeForCString(nullptr), 0);
    EXPECT_EQ(ListMgr::sortTypeForNSString("Transit Time"), 13);
    EXPECT_EQ(ListMgr::sortTypeForNSString("Date"), 14);
    EXPECT_STREQ(ListMgr::cStringForSortType(15), "");
    EXPECT_STREQ(ListMgr::cStringForSortType(-1), "");
    EXPECT_EQ(ListMgr::nsStringForSortType(3), "Number then Name");
    // The key and value tables run in parallel, so looking up the key at a position must give the
    // value at that same position.
    for (int i = 0; i < ListMgr::numSortTypes(); i++)
        EXPECT_EQ(ListMgr::sortTypeForCString(ListMgr::sortKeys()[i]), ListMgr::sortTypes()[i]);
}

}  // namespace
