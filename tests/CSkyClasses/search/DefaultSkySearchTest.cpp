// Searches and lists over the default catalogues of the build folder (skipped when they have not
// been built): the order of a free-text search, designations and names reaching the same star, and
// the built-in lists against published facts (the brightest stars).
#include "BuiltInObjectTables.h"
#include "CatalogNumbers.h"
#include "CSkyDatabase.h"
#include "CSkyMechanics.h"
#include "CSkyObject.h"
#include "DeepSkyDesignations.h"
#include "DefaultSkyDatabase.h"
#include "EngineStrings.h"
#include "ListMgr.h"
#include "MissingPeer.h"
#include "SkyObjects.h"
#include "TestBridge.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <strings.h>
#include <vector>

namespace {

class DefaultSkySearch : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        db_ = OpenDefaultSkyDatabase().release();
        if (!db_) return;
        chart_ = new CSkyMechanics(db_);
        chart_->setJulianDate(2461056.4167);  // 2026 January 15
        chart_->setLocation(0.0, 0.7, 100.0);
    }
    static void TearDownTestSuite()
    {
        delete chart_;
        delete db_;
        chart_ = nullptr;
        db_ = nullptr;
    }
    void SetUp() override
    {
        if (!db_) SKIP_MISSING_PEER() << "the default sky data has not been built";
        db_->resetSearchFilter();
        db_->setListAllMatches(true);
        ListMgr::setSkyDatabase(db_);
        ListMgr::setChart(chart_);
    }
    void TearDown() override
    {
        ListMgr::setSkyDatabase(nullptr);
        ListMgr::setChart(nullptr);
    }

    // The object of an ID (deleted with the holder when not resident).
    struct Held {
        CSkyObject* object = nullptr;
        bool resident = false;
        ~Held()
        {
            if (!resident) delete object;
        }
    };
    static std::unique_ptr<Held> load(const SkyObjectID& id)
    {
        auto held = std::make_unique<Held>();
        held->object = db_->getSkyObject(&id, &held->resident);
        return held;
    }
    static std::string firstName(const SkyObjectID& id)
    {
        std::unique_ptr<Held> held = load(id);
        const char* name = nullptr;
        if (held->object) GetObjectNames(held->object, &name, 1);
        return name ? name : "";
    }

    static CSkyDatabase* db_;
    static CSkyMechanics* chart_;
    SkyObjectID ids_[ListMgr::kListBufferSize];
};

CSkyDatabase* DefaultSkySearch::db_ = nullptr;
CSkyMechanics* DefaultSkySearch::chart_ = nullptr;

TEST_F(DefaultSkySearch, BareNumberListsFilesInTheirOrderAndMessierFirstAmongDeepSky)
{
    const int n = db_->searchByText("31", ids_, 100);
    ASSERT_GT(n, 2);
    // Files come in the order solar system, stars, deep sky; never back.
    auto rank = [](uint16_t file) { return file == kSolarSystemFile ? 0 : file == kDeepSkyFile ? 2 : 1; };
    int firstDeepSky = -1;
    for (int i = 1; i < n; i++) EXPECT_LE(rank(ids_[i - 1].file), rank(ids_[i].file)) << i;
    for (int i = 0; i < n && firstDeepSky < 0; i++)
        if (ids_[i].file == kDeepSkyFile) firstDeepSky = i;
    ASSERT_GE(firstDeepSky, 0);
    EXPECT_EQ(ids_[firstDeepSky].catalogNumber, ParseDeepSkyDesignationValue("M 31", 0));
    EXPECT_EQ(firstName(ids_[firstDeepSky]), "Andromeda Galaxy");
    // HR 31 and HD 31 are stars of the stars file.
    bool hr31 = false;
    for (int i = 0; i < n; i++) hr31 = hr31 || ids_[i].catalogNumber == MakeCatalogNumber(kCatalogHR, 31);
    EXPECT_TRUE(hr31);
}

TEST_F(DefaultSkySearch, NamesAndDesignationsReachTheSameStar)
{
    int n = db_->searchByText("Sirius", ids_, 100);
    ASSERT_GE(n, 1);
    const SkyObjectID sirius = ids_[0];
    EXPECT_EQ(sirius.file, kStarsFile);
    for (const char* text : {"Alpha CMa", "HR 2491", "HD 48915"}) {
        n = db_->searchByText(text, ids_, 100);
        bool found = false;
        for (int i = 0; i < n; i++) found = found || SkyObjectIDsEqual(&ids_[i], &sirius);
        EXPECT_TRUE(found) << text;
    }
}

TEST_F(DefaultSkySearch, BeginningsListEachFilesNamesAlphabeticallyWithTheWholeNameFirst)
{
    // A typed beginning lists the names of a file that start with it alphabetically, case
    // ignored, so a name typed in full comes before the longer names it begins; with less room
    // the same list is cut short, not another one chosen.
    const struct {
        const char* text;
        int file;
        const char* first;
    } cases[] = {{"Mars", kSolarSystemFile, "Mars"},
                 {"Io", kSolarSystemFile, "Io"},
                 {"Al", kStarsFile, nullptr},
                 {"Ca", kDeepSkyFile, nullptr},
                 {"Ca", kConstellationsFile, nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const int n = db_->searchByName(c.text, c.file, ids_, 200);
        ASSERT_GT(n, 1);
        for (int i = 1; i < n; i++) EXPECT_LE(strcasecmp(ids_[i - 1].name, ids_[i].name), 0) << ids_[i].name;
        if (c.first) {
            EXPECT_STREQ(ids_[0].name, c.first);
            EXPECT_EQ(firstName(ids_[0]), c.first);
        }
        SkyObjectID few[3];
        ASSERT_EQ(db_->searchByName(c.text, c.file, few, 3), 3);
        for (int i = 0; i < 3; i++) EXPECT_TRUE(SkyObjectIDsEqual(&few[i], &ids_[i])) << i;
    }
}

TEST_F(DefaultSkySearch, InAnotherLanguageConstellationsPlanetsAndMoonsAreFoundByTheirTranslatedNames)
{
    testbridge::SetTranslation("Ursa Major", "Grande Ourse");
    testbridge::SetTranslation("Mars", "Planete Mars");
    testbridge::SetTranslation("Phobos", "Planete Phobos");
    EXPECT_EQ(db_->searchByText("Grande", ids_, 100), 0) << "in English the translation is not a name";
    SetEngineLanguage(1);
    int n = db_->searchByText("grande", ids_, 100);
    ASSERT_GE(n, 1);
    EXPECT_EQ(firstName(ids_[0]), "Ursa Major");
    n = db_->searchByText("Planete", ids_, 100);
    SetEngineLanguage(0);
    testbridge::ClearTranslations();
    std::vector<std::string> names;  // the English names of what was found
    for (int i = 0; i < n; i++) names.push_back(firstName(ids_[i]));
    EXPECT_EQ(names, (std::vector<std::string>{"Mars", "Phobos"}));
    EXPECT_EQ(db_->getLocalizedNameSearch(), false) << "the name search turns localized names off again";
}

TEST_F(DefaultSkySearch, BrightestStarsStartWithTheSunThenSiriusAndStopAtMagnitude17)
{
    std::shared_ptr<ObjectList> list = ListMgr::getList("Brightest Stars");
    ASSERT_GT(list->count(), 20);  // about two dozen stars reach 1.7
    EXPECT_LT(list->count(), 40);
    EXPECT_EQ(list->list()[0].file, kSolarSystemFile);
    EXPECT_EQ(firstName(list->list()[1]), "Sirius");
    for (int i = 1; i < list->count(); i++) {
        std::unique_ptr<Held> held = load(list->list()[i]);
        ASSERT_NE(held->object, nullptr);
        // The search tests its own copies; the catalogue's star is brought to the chart here.
        chart_->computeObject(held->object);
        EXPECT_LE(held->object->getMagnitude(), 1.7f) << firstName(list->list()[i]);
    }
}

TEST_F(DefaultSkySearch, NgcIcListHoldsBothCataloguesAndTableListsHoldTheirKinds)
{
    const int ngc = ListMgr::getList("NGC Objects")->count();
    const int ic = ListMgr::getList("IC Objects")->count();
    ASSERT_GT(ngc, 0);
    ASSERT_GT(ic, 0);
    // Both catalogues, as far as the list buffer holds them.
    std::shared_ptr<ObjectList> both = ListMgr::getList("NGC-IC Objects");
    EXPECT_EQ(both->count(), std::min(ngc + ic, ListMgr::kListBufferSize));
    int icEntries = 0;
    for (int i = 0; i < both->count(); i++) {
        int code = 0;
        int64_t number = 0;
        SplitCatalogNumber(both->list()[i].catalogNumber, &code, &number);
        icEntries += code == kCatalogIC;
    }
    EXPECT_EQ(icEntries, std::min(ic, ListMgr::kListBufferSize - ngc));

    std::shared_ptr<ObjectList> doubles = ListMgr::getList("Best Double Stars");
    EXPECT_GT(doubles->count(), kBestDoubleStarCount / 2);
    for (int i = 0; i < doubles->count(); i++) EXPECT_NE(AsDoubleStar(load(doubles->list()[i])->object), nullptr);
    std::shared_ptr<ObjectList> variables = ListMgr::getList("Best Variable Stars");
    EXPECT_GT(variables->count(), kBestVariableStarCount / 2);
    for (int i = 0; i < variables->count(); i++) EXPECT_NE(AsVariableStar(load(variables->list()[i])->object), nullptr);
}

}  // namespace
