// The observing records of one user reach a second device through the profile's synchronisation
// with the real object server: lists with their pages in the order the user gave them (lists and
// entries moved), equipment with the catalogue item it links to (fetched and pinned for later
// loads), indicators (placed on the chart once installed), and a list whose stored entries were
// damaged on the server (what is no reference is dropped, the rest refused or repaired).
#include "RecordsFixture.h"

#include <Equipment.h>
#include <FOVIndicator.h>
#include <Query.h>
#include <URLSession.h>
#include <UserEquipment.h>

#include <fstream>
#include <sstream>

using namespace recordstest;
using app::ObservingList;

namespace {

class SecondDevice : public ServerRecordsTestBase {
protected:
    void TearDown() override
    {
        app::records::SetApplyFOVs(nullptr);
        RecordsTestBase::TearDown();
    }

    std::shared_ptr<ObservingList> addedList(const std::string& title, int n)
    {
        auto list = ObservingList::create();
        list->setTitle(title);
        for (int i = 0; i < n; ++i) list->addSkyObject_saveImmediately(entry(static_cast<uint16_t>(i)), false);
        if (!done([&](auto b) { app::records::AddObservingList(app::UserProfile::userProfile(), list, b); }))
            return nullptr;
        return list;
    }
};

TEST_F(SecondDevice, ListsEquipmentAndIndicatorsArriveInTheirOrderAndDamagedEntriesAreRefusedOrRepaired)
{
    app::UserProfile& profile = app::UserProfile::userProfile();
    const std::string catalogueId = addCatalogueItem({{"type", "telescope"},
                                                      {"name", "Catalogue scope"},
                                                      {"make", "Test"},
                                                      {"properties", {{"focalLength", 1000}, {"aperture", 100}}}});
    ASSERT_FALSE(catalogueId.empty());

    // First device: a telescope linked to the catalogue item, an indicator, three lists.
    auto scope = app::Equipment::createUserEquipmentForType("telescope");
    scope->setPointer("staticEquipment", cloud::Object::objectWithoutData("StaticEquipment", catalogueId));
    scope->setName("My scope");
    ASSERT_TRUE(done([&](auto b) { app::records::AddEquipment(profile, scope, b); }));
    auto indicator = app::FOVIndicator::create();
    indicator->makeCustomWithFOV(2);
    ASSERT_TRUE(done([&](auto b) { profile.addFOVIndicator_withBlock(indicator, b); }));

    auto first = addedList("First", 801);
    auto second = addedList("Second", 3);
    ASSERT_TRUE(first && second);
    // The list screen moves the first entry to the end and writes its rows back.
    auto rows = first->sortedObjects();
    ASSERT_TRUE(app::UserProfile::moveOrderedObjectFromIndex_toIndex_inArray(0, 800, &rows));
    EXPECT_FALSE(app::UserProfile::moveOrderedObjectFromIndex_toIndex_inArray(0, 801, &rows));
    EXPECT_EQ(rows.front()->parseDict()["index"], "1");
    EXPECT_EQ(rows.back()->sortOrder(), 800);
    first->repopulateObservingListWithOrderedArray(rows);
    ASSERT_TRUE(done([&](auto b) { first->persistForUserProfile_withBlock(profile, b); }));

    // A list whose entries were damaged on the server.
    auto damaged = ObservingList::create();
    damaged->setTitle("Damaged");
    damaged->setObject("sortOrder", 2);
    damaged->setObject("skyObjects",
                       {{"0", "text"},
                        {"1", {1, 2}},
                        {"2", {{"file", "2"}, {"region", "7"}, {"index", "5"}, {"commonNames", "Star 5"}}},
                        {"3", {{"file", "2"}, {"region", "seven"}, {"index", "1"}, {"commonNames", "Star 9"}}},
                        {"4", {{"file", "999"}, {"region", "1"}, {"index", "1"}, {"commonNames", "Gone"}}},
                        {"5", {{"commonNames", std::string(100000, 'x')}, {"sortOrder", "x"}}}});
    ASSERT_TRUE(done([&](auto b) { damaged->pinAndSaveWithBlock(b); }));
    auto& lists = profile.collectionForKey(app::UserProfile::kObservingListsKey);
    lists.push_back(damaged);

    // The lists screen moves "First" to the end: the lists are renumbered and saved.
    ASSERT_EQ(lists.size(), 3u);
    ASSERT_TRUE(profile.moveOrderedObjectFromIndex_toIndex_inArray(0, 2, &lists));
    cloudtest::waitFor([&] { return !first->isDirty() && !second->isDirty() && !damaged->isDirty(); });

    // Second device: nothing in memory or in its store; the profile pulls everything.
    const std::string name = user_->username();
    cloud::Object::forgetAllInstances();
    clearProfile();
    cloud::Client::configure(cloudtest::configuration(cloudtest::temporaryStore()));
    bool in = false;
    cloud::User::logInWithUsernameInBackground(
        name, "secret-pw", [&](const cloud::User::Ptr& u, const fnd::Error*) { in = u != nullptr; });
    ASSERT_TRUE(cloudtest::waitFor([&] { return in; }));
    std::vector<size_t> applied;
    app::records::SetApplyFOVs([&] { applied.push_back(app::records::FOVIndicators(profile).size()); });
    ASSERT_TRUE(done([&](auto b) { profile.loadAndSynchronize_block(true, b); }));

    // Indicators are placed on the chart once they are installed.
    cloudtest::waitFor([&] { return !applied.empty(); });
    ASSERT_FALSE(applied.empty());
    EXPECT_EQ(applied.back(), 1u);

    // The catalogue item is fetched and pinned, so the linked telescope shows its values.
    cloudtest::waitFor([&] { return logged("pinAllInBackground of all (1) StaticEquipment"); });
    auto* telescopes = app::records::ArrayForEquipmentType(profile, "telescope");
    ASSERT_EQ(telescopes->size(), 1u);
    auto mine = std::dynamic_pointer_cast<app::UserEquipment>(telescopes->front());
    ASSERT_TRUE(mine && mine->staticEquipment());
    EXPECT_TRUE(mine->staticEquipment()->isDataAvailable());
    EXPECT_EQ(mine->name(), "Catalogue scope");
    EXPECT_FLOAT_EQ(mine->focalLength(), 1000);
    std::vector<cloud::Object::Ptr> pinned;
    bool read = false;
    cloud::Query local("StaticEquipment");
    local.fromPinWithName("StaticEquipment");
    local.findObjectsInBackground([&](const auto& found, const fnd::Error*) {
        pinned = found;
        read = true;
    });
    cloudtest::waitFor([&] { return read; });
    EXPECT_EQ(pinned.size(), 1u);

    // Lists in the order the user gave them, entries too, pages included.
    const auto& arrived = profile.collectionForKey(app::UserProfile::kObservingListsKey);
    std::vector<std::string> titles;
    for (const auto& record : arrived)
        if (auto list = std::dynamic_pointer_cast<ObservingList>(record)) titles.push_back(list->title());
    ASSERT_EQ(titles, (std::vector<std::string>{"Second", "Damaged", "First"}));
    auto long_ = std::dynamic_pointer_cast<ObservingList>(arrived[2]);
    ASSERT_EQ(long_->count(), 801);
    auto entries = long_->skyObjectsList();
    EXPECT_EQ(entries.front()->parseDict()["index"], "1");
    EXPECT_EQ(entries[799]->parseDict()["index"], "800");
    EXPECT_EQ(entries.back()->parseDict()["index"], "0");

    // The damaged list: values that are no reference are dropped; a damaged place is found again
    // by its name; an unknown place and an entry with nothing left to find it by are refused.
    auto hurt = std::dynamic_pointer_cast<ObservingList>(arrived[1]);
    ASSERT_EQ(hurt->count(), 4);
    EXPECT_EQ(hurt->validateEntries(), 2);
    std::vector<std::string> places;
    for (const auto& e : hurt->skyObjectsList()) places.push_back(e->placeKey());
    std::sort(places.begin(), places.end());
    EXPECT_EQ(places, (std::vector<std::string>{"0,0,0", "2,7,5", "2,7,9", "999,1,1"}));
}

}  // namespace
