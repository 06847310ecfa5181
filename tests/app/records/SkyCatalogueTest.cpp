// Stored object references against a real sky database (a solar-system catalogue written by the
// project's writer) and its chart: references are found again by their names when their place
// moved, hostile stored forms (wrong kinds of value, huge texts, unknown places and types) are
// dropped, refused or repaired without harm, a comet is found again by its name, and lists sort by
// the chart's sort.
#include "ChartFixtures.h"

#include <ObservingList.h>
#include <RecordClasses.h>
#include <SkyDatabaseCatalogue.h>
#include <SkyObjectDictionary.h>

#include <gtest/gtest.h>

namespace {

using app::SkyObjectDictionary;

// Last part of each body's place: place() turns kMars into "1,0,4". The values have to match the
// indexes the fixture's catalogue gives its bodies; the comet added in the constructor follows the
// Moon, at 11.
constexpr uint16_t kEarth = 3, kMars = 4, kJupiter = 5, kSaturn = 6, kMoon = 10, kComet = 11;

// The catalogue is installed through a static call and would outlast the test object, so TearDown
// takes it out again while the database and the chart still exist.
class SkyCatalogue : public ::testing::Test {
protected:
    SkyCatalogue()
        : sky([](CSkyDataWriter& writer) {
              chartfixtures::AddBody(writer, {34, 0, 0, 10.0f, "Tsuchinshan"});
          })
    {}
    void SetUp() override
    {
        // The catalogue is built in the constructor, where a fatal assertion cannot be used, so
        // its result is checked here; a failure keeps the test body from running.
        ASSERT_TRUE(sky.ok());
        app::RegisterObservingRecordClasses();
        chart = std::make_unique<CSkyChart>(sky.database(), "");
        chart->setJulianDate(2460600.5);
        app::SkyDatabaseCatalogue::installFor(sky.database(), chart.get());
    }
    void TearDown() override { app::SkyDatabaseCatalogue::installFor(nullptr); }

    static std::string place(uint16_t index) { return "1,0," + std::to_string(index); }

    // Declared before the chart so that it is destroyed after it: the chart works on this folder's
    // database.
    chartfixtures::SkyFolder sky;
    std::unique_ptr<CSkyChart> chart;
};

TEST_F(SkyCatalogue, AReferenceCarriesItsNamesAndIsFoundAgainByThemWhenItsPlaceMoved)
{
    auto saturn = SkyObjectDictionary::initWithSkyObjectID(sky.bodyID(kSaturn));
    EXPECT_TRUE(saturn->isDirty());
    EXPECT_TRUE(saturn->needsValidationInfo());
    saturn->addValidationInfo();
    EXPECT_FALSE(saturn->needsValidationInfo());
    EXPECT_EQ(saturn->parseDict()["commonNames"], "Saturn");
    EXPECT_EQ(saturn->parseDict()["type"], "sPxx");
    // A planet carries no position.
    EXPECT_FALSE(saturn->parseDict().contains("ra"));
    EXPECT_TRUE(saturn->isValid());

    // The catalogue was rebuilt and a planet now stands at the Moon's stored place: the Moon is
    // found again by its name.
    auto moon = SkyObjectDictionary::initWithSkyObjectID(sky.bodyID(kMoon));
    moon->addValidationInfo();
    nlohmann::json stored = moon->parseDict();
    EXPECT_EQ(stored["type"], "sMxx");
    // The index now says 6, Saturn's, while the type and the names still say Moon, so the body at
    // the stored place no longer fits the reference.
    stored["index"] = std::to_string(kSaturn);
    auto moved = SkyObjectDictionary::initWithParseDict(stored);
    EXPECT_FALSE(moved->isDirty());
    SkyObjectID id{};
    // The check waits until the reference is used: loading left it not dirty, and this call moves
    // the index from 6 to 10 and marks the reference as changed.
    ASSERT_TRUE(moved->getSkyObjectID(&id));
    EXPECT_EQ(id.index, kMoon);
    EXPECT_EQ(moved->placeKey(), place(kMoon));
    EXPECT_TRUE(moved->isDirty()) << "rewritten: the owner saves it";
    EXPECT_EQ(moved->isValidatedAndValid(), std::optional<bool>(true));

    // A copy keeps the state; after clearValidation the check runs again.
    auto copy = moved->copy();
    EXPECT_EQ(copy->isValidatedAndValid(), std::optional<bool>(true));
    copy->clearValidation();
    // isValidatedAndValid reports the result of an earlier check without starting one, so an empty
    // optional means "not checked yet"; isValid on the next line runs the check.
    EXPECT_FALSE(copy->isValidatedAndValid().has_value());
    EXPECT_TRUE(copy->isValid());
}

TEST_F(SkyCatalogue, HostileStoredReferencesAreRefusedOrRepairedNeverMisread)
{
    const std::string huge(1 << 20, 'S');
    struct Case {
        const char* what;
        nlohmann::json dict;
        bool valid;
        std::string placeAfter;  // "" when the place stays unreadable
    };
    // A place field that is missing counts as 0, so an entry without any gives "0,0,0", but one
    // that is present and unreadable, such as region "zero", makes the whole place unreadable and
    // its key empty. Index 99999 does not fit 16 bits; cut down it would become 34463, another
    // place. A refused entry with a readable place keeps it.
    const Case cases[] = {
        {"containers and nulls dropped; found by its name",
         {{"file", {1}}, {"region", {{"a", 1}}}, {"index", nullptr}, {"commonNames", "Mars"}},
         true,
         place(kMars)},
        {"index out of range: never read as another place; repaired by name",
         {{"file", "1"}, {"region", "0"}, {"index", "99999"}, {"commonNames", "Jupiter"}},
         true,
         place(kJupiter)},
        {"a huge name text is dropped; the place still holds a planet",
         {{"file", "1"}, {"region", "0"}, {"index", "4"}, {"type", "sPxx"}, {"commonNames", huge}},
         true,
         place(kMars)},
        {"a place of an unknown catalogue file with unknown names",
         {{"file", "77"}, {"region", "5"}, {"index", "3"}, {"commonNames", "Nowhere"}, {"catalogNumbers", "NGC 99999"}},
         false,
         "77,5,3"},
        {"the place holds an object of another type",
         {{"file", "1"}, {"region", "0"}, {"index", "6"}, {"type", "sAxx"}},
         false,
         place(kSaturn)},
        {"only separators and an overlong designation: nothing to find it by",
         {{"commonNames", "%%%%  %%"}, {"catalogNumbers", std::string(300, 'x')}},
         false,
         "0,0,0"},
        {"a damaged place without names",
         {{"file", "1"}, {"region", "zero"}, {"index", "2"}, {"type", 9999}},
         false,
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto entry = SkyObjectDictionary::initWithParseDict(c.dict);
        ASSERT_TRUE(entry);
        for (const auto& [key, value] : entry->parseDict().items())
            EXPECT_TRUE(value.is_primitive() && !value.is_null() && (!value.is_string() || value.size() <= 4096))
                << key;
        // Asked before placeKey because a repair by name rewrites the place: the entry stored with
        // index 99999 has the key "1,0,5" only after it.
        EXPECT_EQ(entry->isValid(), c.valid);
        EXPECT_EQ(entry->placeKey(), c.placeAfter);
        SkyObjectID id{};
        // Success means only that the place can be read, not that an object was found there:
        // "77,5,3" yields an ID although the entry is invalid.
        EXPECT_EQ(entry->getSkyObjectID(&id), !c.placeAfter.empty());
        EXPECT_FALSE(entry->getNameForInvalidObject().size() > 4096);
        bool positionWritten = false;
        entry->revalidateFull(&positionWritten);
        EXPECT_FALSE(positionWritten) << "planets carry no position";
    }
    // A sort order that does not fit the integer, or is negative, falls back to 0 instead of being
    // converted.
    EXPECT_EQ(SkyObjectDictionary::initWithParseDict({{"sortOrder", 1e300}})->sortOrder(), 0);
    EXPECT_EQ(SkyObjectDictionary::initWithParseDict({{"sortOrder", "-5"}})->sortOrder(), 0);
    // An array is no dictionary, so no reference is made and the pointer is null.
    EXPECT_FALSE(SkyObjectDictionary::initWithParseDict(nlohmann::json::array({1, 2})));
}

TEST_F(SkyCatalogue, ACometNoLongerAtItsPlaceIsFoundByItsName)
{
    // Earth stands at the stored place and is no "sCxx", so the place is rejected and the name
    // leads from index 3 to 11.
    auto comet = SkyObjectDictionary::initWithParseDict(
        {{"file", "1"}, {"region", "0"}, {"index", std::to_string(kEarth)}, {"type", "sCxx"}, {"name", "Tsuchinshan"}});
    EXPECT_TRUE(comet->validate());
    EXPECT_EQ(comet->placeKey(), place(kComet));
    EXPECT_TRUE(comet->isDirty());
    EXPECT_FALSE(comet->needsValidationInfo());
}

TEST_F(SkyCatalogue, ListsSortByTheChartsSortAndKeepEveryEntry)
{
    auto list = app::ObservingList::create();
    // Saturn is given twice to show that equal entries are not merged. The first element names
    // std::pair so that the bare braces after it take its type.
    for (auto [index, name] :
         {std::pair{kSaturn, "Saturn"}, {kMars, "Mars"}, {kJupiter, "Jupiter"}, {kSaturn, "Saturn"}}) {
        SkyObjectID id = sky.bodyID(index);
        std::snprintf(id.name, sizeof id.name, "%s", name);
        list->addSkyObjectID_saveImmediately(&id, false);
    }
    list->setSortType(1);  // by proper name
    std::vector<std::string> names;
    for (const auto& entry : list->sortedObjects()) names.push_back(entry->commonNames());
    EXPECT_EQ(names, (std::vector<std::string>{"Jupiter", "Mars", "Saturn", "Saturn"}));
    auto sorted = list->sortedObjects();
    // Sorting also numbers the entries: each one's sortOrder is its position, 0 to 3 here, the two
    // Saturns included.
    for (size_t i = 0; i < sorted.size(); ++i) EXPECT_EQ(sorted[i]->sortOrder(), static_cast<long>(i));
}

}  // namespace
