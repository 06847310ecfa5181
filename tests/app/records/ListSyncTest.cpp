// Long observing lists through the real object server: an 801-entry list is saved as its record
// and two pages, shrunk to 500 and to 300 (surplus pages removed), and reloaded from the server
// into a fresh program state with every entry in its order; a list save the server refuses leaves
// the stored pages as they were.
#include "RecordsFixture.h"

#include <ObservingListAux.h>
#include <Query.h>

#include <set>

using namespace recordstest;
using app::ObservingList;

namespace {

class ListSync : public ServerRecordsTestBase {
protected:
    static std::vector<cloud::Object::Ptr> find(cloud::Query query)
    {
        std::vector<cloud::Object::Ptr> found;
        bool done = false;
        query.setLimit(1000);
        query.findObjectsInBackground([&](const auto& records, const fnd::Error* error) {
            EXPECT_EQ(error, nullptr) << (error ? error->message : "");
            found = records;
            done = true;
        });
        cloudtest::waitFor([&] { return done; });
        return found;
    }

    // The live pages of the list on the server: their position keys, page by page.
    static std::vector<std::set<int>> serverPages(const std::string& listId)
    {
        cloud::Query query(app::ObservingListAux::kClassName);
        query.whereKeyEqualTo("observingList",
                              {{"__type", "Pointer"}, {"className", "ObservingList"}, {"objectId", listId}});
        query.whereKeyNotEqualTo("deleted", true);
        std::vector<std::set<int>> pages;
        for (const auto& page : find(query)) {
            std::set<int> keys;
            // The value is kept: a range-for over items() of the temporary would outlive it.
            const nlohmann::json skyObjects = page->objectForKey("skyObjects");
            for (const auto& [key, value] : skyObjects.items()) keys.insert(std::stoi(key));
            pages.push_back(keys);
        }
        std::sort(pages.begin(), pages.end());
        return pages;
    }

    static std::set<int> range(int from, int to)
    {
        std::set<int> s;
        for (int i = from; i <= to; ++i) s.insert(i);
        return s;
    }

    static bool persist(const std::shared_ptr<ObservingList>& list)
    {
        std::optional<bool> result;
        list->persistForUserProfile_withBlock(app::UserProfile::userProfile(),
                                              [&](bool ok, const fnd::Error*) { result = ok; });
        cloudtest::waitFor([&] { return result.has_value(); });
        return result.value_or(false);
    }

    // A restarted program: nothing in memory; the list and its pages are read from the server,
    // installed, and the list rebuilt by the pages' refresh.
    std::shared_ptr<ObservingList> reload(const std::string& listId)
    {
        cloud::Object::forgetAllInstances();
        clearProfile();
        auto& profile = app::UserProfile::userProfile();
        cloud::Query lists(ObservingList::kClassName);
        lists.whereKeyEqualTo("objectId", listId);
        auto found = find(lists);
        EXPECT_EQ(found.size(), 1u);
        if (found.empty()) return nullptr;
        auto list = std::dynamic_pointer_cast<ObservingList>(found[0]);
        profile.collectionForKey("observingLists").push_back(list);
        list->finalizeForUserProfile(profile);
        cloud::Query pages(app::ObservingListAux::kClassName);
        pages.whereKeyNotEqualTo("deleted", true);
        for (const auto& record : find(pages)) {
            auto page = app::ZNPFObject::cast(record);
            profile.collectionForKey("observingListAuxLists").push_back(page);
            page->finalizeForUserProfile(profile);
        }
        app::ZNPFObjectClass::named(app::ObservingListAux::kClassName).refreshLoadedObjectsForUserProfile(profile);
        return list;
    }

    // A new list of n entries (places 0 to n - 1) added to the profile and saved; none when the
    // save failed.
    static std::shared_ptr<ObservingList> addedList(const std::string& title, int n)
    {
        auto list = ObservingList::create();
        list->setTitle(title);
        for (int i = 0; i < n; ++i) list->addSkyObject_saveImmediately(entry(static_cast<uint16_t>(i)), false);
        std::optional<bool> added;
        app::records::AddObservingList(app::UserProfile::userProfile(), list,
                                       [&](bool ok, const fnd::Error*) { added = ok; });
        cloudtest::waitFor([&] { return added.has_value(); });
        return added.value_or(false) ? list : nullptr;
    }

    static void expectInOrder(const std::shared_ptr<ObservingList>& list, int n)
    {
        ASSERT_EQ(list->count(), n);
        auto entries = list->skyObjectsList();
        for (int i = 0; i < n; ++i) {
            ASSERT_EQ(entries[i]->parseDict()["index"], std::to_string(i)) << i;
            ASSERT_EQ(entries[i]->sortOrder(), i);
        }
    }
};

TEST_F(ListSync, AnEightHundredAndOneEntryListIsPagedShrunkAndReloaded)
{
    auto list = addedList("Long", 801);
    ASSERT_TRUE(list);
    std::string id = list->objectId();
    ASSERT_FALSE(id.empty());
    EXPECT_EQ(list->objectForKey("skyObjects").size(), 400u);
    EXPECT_EQ(serverPages(id), (std::vector<std::set<int>>{range(400, 799), {800}}));

    auto reloaded = reload(id);
    ASSERT_TRUE(reloaded);
    expectInOrder(reloaded, 801);
    EXPECT_EQ(list->listName(), id + ".skylist");

    auto entries = reloaded->skyObjectsList();
    reloaded->setSkyObjectsList({entries.begin(), entries.begin() + 500});
    ASSERT_TRUE(persist(reloaded));
    EXPECT_EQ(serverPages(id), (std::vector<std::set<int>>{range(400, 499)}));
    EXPECT_EQ(app::records::AuxListsForList(app::UserProfile::userProfile(), *reloaded).size(), 1u);

    reloaded->setSkyObjectsList({entries.begin(), entries.begin() + 300});
    ASSERT_TRUE(persist(reloaded));
    EXPECT_TRUE(serverPages(id).empty());
    auto again = reload(id);
    ASSERT_TRUE(again);
    expectInOrder(again, 300);
}

TEST_F(ListSync, ASaveTheServerRefusesWritesNoPages)
{
    auto list = addedList("Refused later", 801);
    ASSERT_TRUE(list);
    const auto before = serverPages(list->objectId());

    // A title of the wrong type: the server refuses the record's save.
    list->setObject("title", 42);
    for (int i = 801; i < 1300; ++i) list->addSkyObject_saveImmediately(entry(static_cast<uint16_t>(i)), false);
    EXPECT_FALSE(persist(list));
    EXPECT_EQ(serverPages(list->objectId()), before);
    EXPECT_EQ(app::records::AuxListsForList(app::UserProfile::userProfile(), *list).size(), 2u);
    EXPECT_EQ(list->count(), 1300);  // the entries stay in memory for the next save
}

}  // namespace
