// Observing lists in the ".skylist" settings form: editing, writing, reading (which never
// writes), and files that are damaged or hostile.
#include "Calendars.h"
#include "CSettings.h"
#include "CSkyDatabase.h"
#include "CSkyTime.h"
#include "DeepSkyFixture.h"
#include "ListMgr.h"
#include "OldStyleObservingList.h"
#include "TemporaryPaths.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <ctime>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The row order matters, because the tests name these objects by index: a reference ObjectID=4,0,1
// stands for the deep-sky file, region 0, row 1, which is Orion Nebula.
const DeepSkyRow kObjectsOldStyleObservingList[] = {
    {kTypeGalaxy, 0.186, 0.720, 3.4f, {"Andromeda Galaxy"}, {"M 31"}, 0},
    {kTypeBrightNebula, 1.464, -0.094, 4.0f, {"Orion Nebula"}, {"M 42"}, 0},
    {kTypeOpenCluster, 1.00, 0.42, 1.6f, {"Pleiades"}, {"M 45"}, 0},
};

// Lists resolve their object references through the database registered with ListMgr, so the
// fixture registers a small one and withdraws it before freeing it. List files are written to the
// same temporary folder, which is removed with all its contents at the end.
class ObservingListTest : public ::testing::Test {
protected:
    ObservingListTest()
    {
        folder_ = testpaths::MakeTemporaryFolder("skylist");
        EXPECT_TRUE(WriteOneRegionCatalogue(folder_ + "/DeepSky.skydat", kObjectsOldStyleObservingList, 1.6f, 4.0f));
        db_ = std::make_unique<CSkyDatabase>(folder_.c_str());
        EXPECT_NE(db_->openDeepSkyDataFile("DeepSky.skydat"), nullptr);
        ListMgr::setSkyDatabase(db_.get());
    }
    ~ObservingListTest() override
    {
        ListMgr::setSkyDatabase(nullptr);
        db_.reset();
        fs::remove_all(folder_);
    }
    // Makes an ID from a row number in region 0 without checking that the row exists. One test
    // makes use of this with row 7, which is not in the catalogue.
    SkyObjectID id(uint16_t index)
    {
        SkyObjectID out;
        db_->fillSkyObjectID(&out, kDeepSkyFile, 0, index, 0, "", 0);
        return out;
    }
    std::string path(const char* name) const { return folder_ + "/" + name; }
    // Returns the whole file as text, line ends included, so that files can be compared exactly. A
    // file that cannot be opened gives an empty string.
    static std::string read(const std::string& file)
    {
        std::ifstream in(file);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file, so it can be read straight afterwards. Existing contents are replaced.
    static void write(const std::string& file, const std::string& text) { std::ofstream(file) << text; }

    std::string folder_;
    std::unique_ptr<CSkyDatabase> db_;
};

TEST_F(ObservingListTest, EntriesWithNotesRoundTripThroughAFile)
{
    auto list = OldStyleObservingList::initWithCapacity(4);
    list->setSortType(5);
    SkyObjectObs seen;
    seen.object = id(1);
    // A quarter of a day has an exact binary form, so the date can be compared closely after its
    // trip through text.
    seen.dateObserved = 2460000.25;
    seen.location = std::make_shared<const std::string>("Back garden");
    // Quotation marks and a line break inside the value test the escaping, since the file itself
    // is made of lines and a raw break would end the value early.
    seen.comment = std::make_shared<const std::string>("Dust lane clear, \"trapezium\" split\nat 100x");
    seen.seeing = 4;
    seen.transparency = 3;
    list->addSkyObjectObs(seen);
    list->addSkyObjectID(id(0));
    list->addSkyObjectID(id(2));
    // Numbers the entries 0, 1, 2 in their present order. The second entry, Andromeda Galaxy, is
    // therefore written with DefaultIndex=1.
    list->updateDefaultOrder();
    ASSERT_TRUE(list->saveToPath(path("Tonight.skylist").c_str()));

    const std::string text = read(path("Tonight.skylist"));
    // Searching backwards from position 0 can match only at the very start, so this checks that
    // the text begins with these lines. Sort type 5 is written by its name, "Distance", and not as
    // a number.
    EXPECT_EQ(text.rfind("ZenitharaObservingListVersion=3.0\nSortedBy=Distance\nSkyObject=BeginObject\n", 0), 0u)
        << text;
    // An entry without notes: its reference's lines and then only its default index.
    EXPECT_NE(text.find("\tCommonName=Andromeda Galaxy\n\tCatalogNumber=M 31\n\tType=Gxxx\n\tDefaultIndex=1\n"),
              std::string::npos)
        << text;

    auto back = OldStyleObservingList::readObservingListFromPath_title(path("Tonight.skylist").c_str(), "Tonight");
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->filename(), "Tonight.skylist");
    EXPECT_EQ(back->title(), "Tonight");
    EXPECT_EQ(back->sortType(), 5);
    ASSERT_EQ(back->count(), 3);
    const SkyObjectObs& first = back->list()[0];
    // Orion Nebula was added first although it is row 1 of the catalogue, so the file keeps the
    // order of the list and not that of the catalogue.
    EXPECT_EQ(first.object.index, 1);
    EXPECT_STREQ(first.object.name, "Orion Nebula");
    EXPECT_DOUBLE_EQ(first.dateObserved, 2460000.25);
    ASSERT_TRUE(first.comment && first.location);
    EXPECT_EQ(*first.comment, *seen.comment);
    EXPECT_EQ(*first.location, "Back garden");
    EXPECT_EQ(first.equipment, nullptr) << "absent equipment stays absent and leaves the location";
    EXPECT_EQ(first.seeing, 4);
    EXPECT_EQ(first.transparency, 3);
    for (int i = 0; i < 3; i++) EXPECT_EQ(back->list()[i].defaultIndex, i);
    EXPECT_TRUE(back->contains(id(2)));
    EXPECT_FALSE(back->contains(id(7)));

    // Clears the date, comment and ratings of the entries but keeps the objects, their order and
    // their default indexes.
    back->stripObservations();
    EXPECT_EQ(back->list()[0].dateObserved, 0.0);
    EXPECT_EQ(back->list()[0].comment, nullptr);
    EXPECT_EQ(back->list()[0].seeing, 0);
    EXPECT_EQ(back->list()[0].object.index, 1) << "references and order stay";
    EXPECT_EQ(back->list()[2].defaultIndex, 2);
}

TEST_F(ObservingListTest, ReadingRenumbersInMemoryButNeverWritesTheFile)
{
    // Here the first entry is numbered 0, the second has no number, which reads as 0, and the
    // third is 0 again. With two zeros at the front the numbers cannot give an order, so the list
    // is numbered by position: 0, 1, 2.
    const std::string entry0 = "SkyObject=BeginObject\n\tObjectID=4,0,0\n\tDefaultIndex=0\nEndObject=SkyObject\n";
    const std::string entry1 = "SkyObject=BeginObject\n\tObjectID=4,0,1\nEndObject=SkyObject\n";
    const std::string entry2 = "SkyObject=BeginObject\n\tObjectID=4,0,2\n\tDefaultIndex=0\nEndObject=SkyObject\n";
    const std::string file = path("Old.skylist");
    const std::string text = "ZenitharaObservingListVersion=2.0\nSortedBy=Not A Key\n" + entry0 + entry1 + entry2;
    write(file, text);
    chmod(file.c_str(), 0444);  // even a file that could not be written back reads

    auto list = OldStyleObservingList::readObservingListFromPath_title(file.c_str(), "Old");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->sortType(), 0) << "an unknown key";
    ASSERT_EQ(list->count(), 3);
    for (int i = 0; i < 3; i++) EXPECT_EQ(list->list()[i].defaultIndex, i);
    // Comparing the whole text shows that the new numbers exist only in memory. The file still has
    // its old version line and the sort key that was not recognised.
    EXPECT_EQ(read(file), text) << "the imported file is left as it was";

    // Entries numbered 3, 0, ... keep their numbers.
    chmod(file.c_str(), 0644);
    // The file has to be writable again before it can be replaced. The entries now read as 3 and
    // 0, the second from its missing line, and as they are not both 0 they are left alone.
    write(file, "ZenitharaObservingListVersion=3.0\n" +
                    std::string("SkyObject=BeginObject\n\tObjectID=4,0,0\n\tDefaultIndex=3\nEndObject=SkyObject\n") +
                    entry1);
    list = OldStyleObservingList::readObservingListFromPath_title(file.c_str(), "Old");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->list()[0].defaultIndex, 3);
    EXPECT_EQ(list->list()[1].defaultIndex, 0);
}

TEST_F(ObservingListTest, DamagedAndHostileFilesReadSafely)
{
    // Not a list, missing, nested past the reader's bound: nothing.
    write(path("a.skylist"), "SkyObject=BeginObject\n\tObjectID=4,0,0\nEndObject=SkyObject\n");
    // The objects in this file are well formed, but the version line is absent, and without it the
    // file is not taken for an observing list.
    EXPECT_EQ(OldStyleObservingList::readObservingListFromPath_title(path("a.skylist").c_str(), "a"), nullptr);
    EXPECT_EQ(OldStyleObservingList::readObservingListFromPath_title(path("none.skylist").c_str(), "a"), nullptr);
    std::string deep = "ZenitharaObservingListVersion=3.0\n";
    // Opens a thousand objects, each inside the one before, and closes none of them.
    for (int i = 0; i < 1000; i++) deep += "SkyObject=BeginObject\n";
    write(path("deep.skylist"), deep);
    EXPECT_EQ(OldStyleObservingList::readObservingListFromPath_title(path("deep.skylist").c_str(), "a"), nullptr);
    EXPECT_EQ(OldStyleObservingList::readObservingListFromCSettings(nullptr), nullptr);

    // Bad references and absurd numbers: every object still takes an entry, nothing breaks.
    std::string odd = "ZenitharaObservingListVersion=3.0\n";
    // The references and numbers sit at or past the limits of their types: 4294967295 and 65535
    // are the largest 32-bit and 16-bit unsigned values, the seeing does not fit 32 bits, and
    // -2147483648 is the smallest 32-bit integer. The second entry has a date that is not a
    // number.
    odd += "SkyObject=BeginObject\n\tObjectID=4,4294967295,65535\n\tSeeing=99999999999\nEndObject=SkyObject\n";
    odd += "SkyObject=BeginObject\n\tObjectID=garbage\n\tDateObserved=nan\nEndObject=SkyObject\n";
    odd += "SkyObject=BeginObject\n\tDefaultIndex=-2147483648\nEndObject=SkyObject\n";
    write(path("odd.skylist"), odd);
    auto list = OldStyleObservingList::readObservingListFromPath_title(path("odd.skylist").c_str(), "odd");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->count(), 3);
}

// Entries whose reference finds no catalogue object are written back as they were read, with
// their own data: the weaker form of the stand-in would read back as another object.
TEST_F(ObservingListTest, UnresolvedEntriesAreWrittenBackUnchanged)
{
    // The first entry points past the last of the three rows, the second has a number but neither
    // a reference nor a place, and the third points into a file that is not open. Only the fourth,
    // row 1, finds its object.
    const std::string entries =
        "SkyObject=BeginObject\n\tObjectID=4,0,9\n\tCommonName=Comet in my notebook\n\tRA=1.0\n\tDec=0.5\n"
        "\tComment=Faint\n\tDefaultIndex=0\nEndObject=SkyObject\n"
        "SkyObject=BeginObject\n\tCommonName=Star without a place\n\tCatalogNumber=HR 4\n\tDefaultIndex=1\n"
        "EndObject=SkyObject\n"
        "SkyObject=BeginObject\n\tObjectID=2,7,3\n\tCatalogNumber=HR 8806\n\tMagnitude=5.5\n"
        "\tDefaultIndex=2\nEndObject=SkyObject\n"
        "SkyObject=BeginObject\n\tObjectID=4,0,1\n\tDefaultIndex=3\nEndObject=SkyObject\n";
    const std::string text = "ZenitharaObservingListVersion=3.0\nSortedBy=\n" + entries;
    write(path("Own.skylist"), text);
    auto list = OldStyleObservingList::readObservingListFromPath_title(path("Own.skylist").c_str(), "Own");
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count(), 4);
    ASSERT_TRUE(list->saveToPath(path("Saved.skylist").c_str()));
    const std::string saved = read(path("Saved.skylist"));
    // The three unresolved entries come back byte for byte; the resolved one in the usual form.
    for (int i = 0; i < 3; i++) EXPECT_NE(list->list()[i].originalReference, nullptr) << i;
    // A resolved entry keeps no original reference, because its lines can be written afresh from
    // the catalogue object.
    EXPECT_EQ(list->list()[3].originalReference, nullptr);
    // Finds where the fourth entry begins. The text before that point is the three unresolved
    // entries in one piece, so a single search checks both their contents and their order in the
    // saved file.
    const size_t resolved = entries.find("SkyObject=BeginObject\n\tObjectID=4,0,1");
    EXPECT_NE(saved.find(entries.substr(0, resolved)), std::string::npos) << saved;
    auto again = OldStyleObservingList::readObservingListFromPath_title(path("Saved.skylist").c_str(), "Own");
    ASSERT_NE(again, nullptr);
    ASSERT_EQ(again->count(), 4);
    // The saved file is read once more, because text that looks right could still lead to another
    // object. Andromeda Galaxy is row 0, which a reference reduced to zeros would give.
    EXPECT_STREQ(again->list()[3].object.name, "Orion Nebula");
    for (int i = 0; i < 3; i++) EXPECT_STRNE(again->list()[i].object.name, "Andromeda Galaxy") << i;
    // An entry pointed at another object is written as that object.
    SkyObjectObs moved = again->list()[0];
    // The copy still carries the original reference it was read with. Since its object has
    // changed, writing the old lines would name the wrong object, so the new object has to take
    // precedence.
    moved.object = id(2);
    CSettings* object = OldStyleObservingList::saveObsToCSettings(moved);
    ASSERT_NE(object, nullptr);
    EXPECT_STREQ(CSettings::getString(object, "CommonName", 0, ""), "Pleiades");
    // The caller owns the returned settings tree and has to delete it.
    DeleteCSettingsTree(object);
}

// Without a catalogue, an entry with no reference lines has nothing to write and is left out.
// When that brings two entries numbered 0 to the front, the file is written numbered by position
// (as reading would number it), so it saves to the same text the next time.
TEST_F(ObservingListTest, LeavingOutAnEntryKeepsTheFileTheSameFromSaveToSave)
{
    // With no database registered, references cannot be looked up, so what is written depends on
    // the lines each entry was read with.
    ListMgr::setSkyDatabase(nullptr);
    const std::string text =
        "ZenitharaObservingListVersion=3.0\nSortedBy=\n"
        "SkyObject=BeginObject\n\tObjectID=4,0,0\n\tDefaultIndex=0\nEndObject=SkyObject\n"
        "SkyObject=BeginObject\n\tComment=No reference at all\n\tDefaultIndex=1\nEndObject=SkyObject\n"
        "SkyObject=BeginObject\n\tObjectID=4,0,2\n\tDefaultIndex=0\nEndObject=SkyObject\n";
    // The entries are numbered 0, 1, 0, which is kept on reading. Saving drops the middle one,
    // leaving 0 and 0, and these are written as 0 and 1. Without that, reading the first file
    // would renumber the entries and the second save would differ from it.
    write(path("Gaps.skylist"), text);
    auto list = OldStyleObservingList::readObservingListFromPath_title(path("Gaps.skylist").c_str(), "Gaps");
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(list->saveToPath(path("First.skylist").c_str()));
    auto again = OldStyleObservingList::readObservingListFromPath_title(path("First.skylist").c_str(), "Gaps");
    ASSERT_NE(again, nullptr);
    ASSERT_EQ(again->count(), 2);
    EXPECT_EQ(again->list()[0].defaultIndex, 0);
    EXPECT_EQ(again->list()[1].defaultIndex, 1);
    ASSERT_TRUE(again->saveToPath(path("Second.skylist").c_str()));
    EXPECT_EQ(read(path("Second.skylist")), read(path("First.skylist")));
    ListMgr::setSkyDatabase(db_.get());
}

TEST(ObservingListInMemory, GrowsByAHundredAndInsertsAndDeletesInPlace)
{
    // The list has room for 100 entries, so the 101st makes it grow, to 200. The indexes checked
    // below show that the earlier entries survive the growth in order.
    auto list = OldStyleObservingList::initWithCapacity(100);
    for (uint16_t i = 0; i < 101; i++) {
        SkyObjectID id{};
        id.file = kStarsFile;
        id.index = i;
        list->addSkyObjectID(id);
    }
    EXPECT_EQ(list->count(), 101);
    EXPECT_EQ(list->capacity(), 200);
    for (int i = 0; i < 101; i++) ASSERT_EQ(list->list()[i].object.index, i);

    SkyObjectObs inserted;
    inserted.object.index = 500;
    inserted.comment = std::make_shared<const std::string>("shared");
    // Inserting at 1 moves the former entry 1 to position 2, and deleting at 1 brings it back.
    ASSERT_TRUE(list->insertSkyObjectObs_at(inserted, 1));
    EXPECT_EQ(list->list()[1].object.index, 500);
    EXPECT_EQ(list->list()[2].object.index, 1);
    EXPECT_EQ(inserted.comment.use_count(), 2) << "the copy holds its own reference to the text";
    ASSERT_TRUE(list->deleteSkyObjectObsAtIndex(1));
    EXPECT_EQ(inserted.comment.use_count(), 1) << "and removing it releases it";
    EXPECT_EQ(list->list()[1].object.index, 1);
    // Insertion accepts positions from 0 up to the count, where the count itself means appending
    // at the end. Deletion needs an existing entry, so there the count is already out of range.
    EXPECT_FALSE(list->insertSkyObjectObs_at(inserted, list->count() + 1));
    EXPECT_FALSE(list->deleteSkyObjectObsAtIndex(list->count()));
    EXPECT_TRUE(list->insertSkyObjectObs_at(inserted, list->count()));
}

TEST(ObservingListInMemory, ObservationsOfAnObjectInListOrder)
{
    auto list = OldStyleObservingList::initWithCapacity(4);
    const SkyObjectID m31{kDeepSkyFile, 0, 0, 0, "", 0}, m42{kDeepSkyFile, 0, 1, 0, "", 0};
    list->addSkyObjectID(m31);
    list->addSkyObjectID(m42);
    // The returned pointer refers to the new entry in the list, so the date is set at once, before
    // another addition can make the list grow. The same object now stands at positions 0 and 2,
    // and only the later entry has been observed.
    list->addSkyObjectID(m31)->dateObserved = 2461000.5;
    std::vector<std::shared_ptr<OldStyleObservation>> observations;
    list->addObservationsOf_toList_observedOnly(m31, observations, false);
    ASSERT_EQ(observations.size(), 2u);
    EXPECT_EQ(observations[0]->objectIndex(), 0);
    EXPECT_EQ(observations[1]->objectIndex(), 2);
    // The observation refers to the list itself, not to a copy, and together with the index this
    // leads back to the entry.
    EXPECT_EQ(observations[1]->observingList(), list);
    // The results are appended to what the vector already holds: the two from the first call stay,
    // and the entry at position 2 is added once more.
    list->addObservationsOf_toList_observedOnly(m31, observations, true);
    ASSERT_EQ(observations.size(), 3u) << "only the observed entry is added";
    EXPECT_EQ(observations[2]->objectIndex(), 2);
}

TEST(ObservingListDates, DateObservedIsShownToTheMinuteInTheChartsFormats)
{
    // The system zone is UTC here and the chart shows UTC too: 2026 January 15, 22:07:59 is shown
    // as 22:07, seconds dropped rather than rounded.
    const char* saved = getenv("TZ");
    // The value is copied because setenv may invalidate the pointer from getenv. After that the
    // pointer serves only to tell an unset variable from an empty one.
    const std::string savedZone = saved ? saved : "";
    setenv("TZ", "UTC", 1);
    // Makes the C library read the changed zone; the same call is needed again after the old value
    // has been put back.
    tzset();
    // The chart stands at 2026 January 16, 0h, so a text showing January 15 must have taken its
    // date from the entry and not from the chart.
    CSkyTime chart(kCalendarMixed, 2461056.5, 0.0);
    chart.setDateFormat("%Y-%m-%d");
    chart.setTimeFormat("%H:%M:%S");
    SkyObjectObs entry;
    entry.dateObserved = CalendarToJulianDate(2026, 1, 15, 22, 7, 59.0, kCalendarMixed, 0.0);
    const std::string text = OldStyleObservingList::dateStringFromSkyObjectObs(entry, &chart);
    EXPECT_NE(text.find("2026-01-15"), std::string::npos) << text;
    // The time format includes seconds, so they do appear, but as 00. Rounding 22:07:59 to the
    // minute would have given 22:08:00.
    EXPECT_NE(text.find("22:07:00"), std::string::npos) << text;
    // The formats come from the chart, so without one the result is empty even though the entry
    // has a date.
    EXPECT_EQ(OldStyleObservingList::dateStringFromSkyObjectObs(entry, nullptr), "");
    // The zone belongs to the whole process and would affect later tests, so it is restored, or
    // removed if it was not set before.
    if (saved)
        setenv("TZ", savedZone.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

}  // namespace
