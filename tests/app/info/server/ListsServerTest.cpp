// The observing-list screens with the object server: what the screens do to the lists reaches
// the server (read back by a second client over REST), long lists survive reordering, filtering
// and reloading, and a list's ".skylist" document comes from the server for its owner only.
#include "InfoTestFixture.h"

#include "CloudRest.h"
#include "CloudServer.h"
#include "InfoScreens.h"
#include "KVNavigationController.h"
#include "NavigationController.h"
#include "ObjectList.h"
#include "ObjectListViewController.h"
#include "ObservingList.h"
#include "ObservingListImport.h"
#include "ObservingListsViewController.h"
#include "ObservingListViewController.h"
#include "OldStyleObservingList.h"
#include "ProfileCollections.h"
#include "SkyObjectDictionary.h"
#include "UserDefaults.h"
#include "UserProfile.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>

#include <filesystem>
#include <fstream>

using info::ObservingListsViewController;
using info::ObservingListViewController;

namespace {

// Fixture for the tests below. SetUp gives the test a cloud client on a temporary store, a profile
// with no lists and a newly signed-up user. The helpers then look at the outcome from two sides:
// lists() and saved() read the program's own profile, while serverLists() and serverPlaces() ask
// the server over REST with the same user's session. Entries on both sides are reduced to
// "file,region,index" strings, so a list in memory can be compared directly with what the server
// holds.
class ListsOnServer : public infotest::InfoScreenTest {
protected:
    void SetUp() override
    {
        // This and the clock flag come before the base SetUp, so that they already hold while the
        // base prepares the screens.
        PREPARE_REAL_CLOCK_CLOUD_TEST();
        virtualClock = false;
        InfoScreenTest::SetUp();
        // A skip inside the base SetUp only returns from that function, so it has to be asked for
        // here before the client and profile are touched.
        if (IsSkipped()) return;
        useObservingRecords();
        cloud::Client::configure(cloudtest::configuration(cloudtest::temporaryStore()));
        app::UserProfile& profile = app::UserProfile::userProfile();
        // The profile is shared by the whole process. Lists left in it would upset counts such as
        // the "0 Lists" title, so both the lists and their auxiliary records are emptied here and
        // again in TearDown.
        profile.collectionForKey("observingLists").clear();
        profile.collectionForKey("observingListAuxLists").clear();
        profile.setParseServerConnected(true);
        user = cloudtest::signUp("lists");
        // A fatal failure here keeps the test body from running, so the tests can use
        // user->sessionToken() without checking the pointer.
        ASSERT_TRUE(user);
    }
    // GoogleTest calls this after a skipped SetUp too. The base TearDown is then left out, because
    // the base SetUp may not have run to its end.
    void TearDown() override
    {
        // The mail services are static and a test's replacements capture its local vectors by
        // reference, so the defaults must be back before anything else can call them.
        info::ObservingListViewController::setMailServices(info::ObservingListViewController::defaultMailServices());
        app::UserProfile& profile = app::UserProfile::userProfile();
        profile.collectionForKey("observingLists").clear();
        profile.collectionForKey("observingListAuxLists").clear();
        if (!IsSkipped()) InfoScreenTest::TearDown();
        cloud::Client::reset();
    }
    // Returns a snapshot in the collection's order, so a wait has to call it again on each try.
    // Records that are not an ObservingList are dropped.
    static std::vector<std::shared_ptr<app::ObservingList>> lists()
    {
        std::vector<std::shared_ptr<app::ObservingList>> found;
        for (const auto& record : app::UserProfile::userProfile().collectionForKey("observingLists"))
            if (auto list = std::dynamic_pointer_cast<app::ObservingList>(record)) found.push_back(list);
        return found;
    }
    // Both conditions are needed: a list that was never stored has no objectId, and one that has
    // an id may still carry changes not yet sent.
    static bool saved(const std::shared_ptr<app::ObservingList>& list)
    {
        return cloudtest::waitFor([&] { return !list->objectId().empty() && !list->isDirty(); });
    }
    // The second client: the user's lists as the server holds them, by their sort order.
    nlohmann::json serverLists() const
    {
        // The query leaves out lists flagged as deleted, so a deletion shows as a shorter result
        // whether the record was removed or only marked. The JSON condition is percent-encoded
        // because its quotes and braces cannot stand in a URL. A status other than 200 is recorded
        // as a failure without ending the test.
        const cloudtest::Rest rest;
        const auto reply = rest.send("GET",
                                     "classes/ObservingList?order=sortOrder&where=" +
                                         httplib::detail::encode_query_param(R"({"deleted":{"$ne":true}})"),
                                     {}, user->sessionToken());
        EXPECT_EQ(reply.status, 200) << reply.body.dump();
        return reply.body.value("results", nlohmann::json::array());
    }
    // The list's entries on the server, its pages included, as "file,region,index" by sort order.
    std::vector<std::string> serverPlaces(const std::string& listId) const
    {
        const cloudtest::Rest rest;
        std::vector<std::pair<long, std::string>> entries;
        const auto add = [&entries](const nlohmann::json& skyObjects) {
            // Anything that is not an object, null for instance, adds no entries.
            if (!skyObjects.is_object()) return;
            for (const auto& [key, e] : skyObjects.items()) {
                const auto order = e.find("sortOrder");
                // An entry's place is its sortOrder, sent either as a number or as text. Without
                // one its key is the place, so an entry under "12" with no sortOrder gets place
                // 12.
                const long place = order == e.end()     ? std::stol(key)
                                   : order->is_number() ? order->get<long>()
                                                        : std::stol(order->get<std::string>());
                entries.emplace_back(place,
                                     e.value("file", "") + "," + e.value("region", "") + "," + e.value("index", ""));
            }
        };
        add(rest.send("GET", "classes/ObservingList/" + listId, {}, user->sessionToken()).body["skyObjects"]);
        const std::string where =
            R"({"observingList":{"__type":"Pointer","className":"ObservingList","objectId":")" + listId + R"("}})";
        const auto pages =
            rest.send("GET", "classes/ObservingListAux?where=" + httplib::detail::encode_query_param(where), {},
                      user->sessionToken());
        for (const auto& page : pages.body.value("results", nlohmann::json::array())) add(page["skyObjects"]);
        // The places are compared as numbers, which puts 9 before 10. The JSON object yields its
        // keys in text order, with "10" before "9", so the order of reading cannot be used.
        std::sort(entries.begin(), entries.end());
        std::vector<std::string> places;
        for (const auto& [order, place] : entries) places.push_back(place);
        return places;
    }
    // Keeps the order of the entries given. The keys have the same form as the strings from
    // serverPlaces(), which is what makes the two comparable.
    static std::vector<std::string> places(const app::ObservingListBase::Entries& entries)
    {
        std::vector<std::string> keys;
        for (const auto& entry : entries) keys.push_back(entry->placeKey());
        return keys;
    }
    // Fills the list first and registers it with the profile afterwards, so the entries are there
    // when it is stored. It waits for the callback, which reports success or the error, and then
    // for the list to have an id and no unsent changes.
    std::shared_ptr<app::ObservingList> savedList(const std::string& title, const std::vector<SkyObjectID>& ids)
    {
        auto list = app::ObservingList::create();
        list->setTitle(title);
        for (const SkyObjectID& id : ids) list->addSkyObjectID_saveImmediately(&id, false);
        bool finished = false;
        app::records::AddObservingList(app::UserProfile::userProfile(), list, [&](bool ok, const fnd::Error* error) {
            EXPECT_TRUE(ok) << (error ? error->message : "");
            finished = true;
        });
        cloudtest::waitFor([&] { return finished; });
        EXPECT_TRUE(saved(list));
        return list;
    }
    // Gives null while another screen, such as the lists screen itself, is on top. The tests
    // therefore wait for a non-null result to learn that a list has opened.
    static ObservingListViewController* topList(ObservingListsViewController* screen)
    {
        ui::NavigationController* stack = info::NavigationControllerOf(screen);
        return stack ? dynamic_cast<ObservingListViewController*>(stack->topViewController()) : nullptr;
    }
    // Takes any screen of the stack, not just the lists screen. Events are processed at once so
    // that work queued by the pop is done before the caller goes on.
    static void back(QWidget* screen)
    {
        info::NavigationControllerOf(screen)->popViewController();
        QApplication::processEvents();
    }

    cloud::User::Ptr user;
};

// Takes two lists through the lists screen. Saving is asynchronous, so the test waits for the
// lists to be clean, or for the server's count to change, before it judges what the second client
// sees.
TEST_F(ListsOnServer, CreateRenameNotesReorderAndDeleteReachASecondClient)
{
    ObservingListsViewController* screen = info::ShowObservingLists(context(), nullptr);
    QApplication::processEvents();
    EXPECT_EQ(screen->windowTitle(), "0 Lists");

    // A new list comes last, as "Untitled List", and opens half a second later for its name.
    screen->createListTouched();
    ASSERT_TRUE(cloudtest::waitFor([&] { return topList(screen) != nullptr; }));
    ASSERT_EQ(lists().size(), 1u);
    std::shared_ptr<app::ObservingList> first = lists()[0];
    EXPECT_EQ(first->title(), "Untitled List");
    EXPECT_EQ(screen->windowTitle(), "1 List");
    ObservingListViewController* opened = topList(screen);
    EXPECT_EQ(opened->observingList(), first);
    opened->setEditing(true);
    opened->observingListNameTF()->setText("Autumn Galaxies");
    opened->observingListDescriptionTV()->setPlainText("From the garden,\nafter midnight");
    // Leaving edit mode is what takes over the typed name and notes. The label shows the name in
    // capitals, but the title itself keeps its case, as the server's "Autumn Galaxies" confirms
    // further down.
    opened->setEditing(false);
    EXPECT_EQ(opened->observingListNameLabel()->text(), "AUTUMN GALAXIES");
    back(opened);
    ASSERT_TRUE(saved(first));

    screen->createListTouched();
    // The count alone is not enough: the list exists before its screen opens, and back() on the
    // next line needs that screen.
    ASSERT_TRUE(cloudtest::waitFor([&] { return lists().size() == 2 && topList(screen) != nullptr; }));
    back(topList(screen));
    std::shared_ptr<app::ObservingList> second = lists()[1];
    ASSERT_TRUE(saved(second));
    EXPECT_EQ(screen->mainTable()->model()->index(1, 0).data().toString(), "Untitled List");

    // The second list moves to the top.
    screen->setEditing(true);
    screen->tableView_moveRowAtIndexPath_toIndexPath(1, 0);
    screen->setEditing(false);
    EXPECT_EQ(screen->observingLists().front(), second);
    // A move can change the sort order of either list, so both must be clean before the server's
    // order is read.
    ASSERT_TRUE(cloudtest::waitFor([&] { return !first->isDirty() && !second->isDirty(); }));

    nlohmann::json onServer = serverLists();
    ASSERT_EQ(onServer.size(), 2u);
    EXPECT_EQ(onServer[0]["title"], "Untitled List");
    EXPECT_EQ(onServer[1]["title"], "Autumn Galaxies");
    EXPECT_EQ(onServer[1]["listDescription"], "From the garden,\nafter midnight");

    // Deleting the highlighted list clears the chart's highlight.
    controller->highlightList(first->listName());
    screen->setEditing(true);
    // After the move row 1 is the first list, "Autumn Galaxies", the one just highlighted.
    screen->tableView_commitEditingStyle_forRowAtIndexPath(1);
    ASSERT_TRUE(cloudtest::waitFor([&] { return screen->observingLists().size() == 1; }));
    EXPECT_TRUE(controller->highlightedListName().empty());
    EXPECT_EQ(screen->windowTitle(), "1 List");
    ASSERT_TRUE(cloudtest::waitFor([&] { return serverLists().size() == 1; }));
    EXPECT_EQ(serverLists()[0]["objectId"], second->objectId());
    info::DismissScreen(screen);
}

// Follows one list of 801 entries through a reorder, a filter and a reload, comparing the full
// sequence of places and not just the count, so that a lost, doubled or misplaced entry shows.
TEST_F(ListsOnServer, ALongListReorderedFilteredAndReloadedStaysWhole)
{
    std::shared_ptr<ObjectList> source = ListMgr::getList("NGC Objects");
    // The count must be checked before the next line, which copies 801 ids straight from the
    // source's array.
    ASSERT_TRUE(source && source->count() >= 801);
    std::vector<SkyObjectID> ids(source->list(), source->list() + 801);
    std::shared_ptr<app::ObservingList> list = savedList("Long", ids);
    ASSERT_EQ(serverPlaces(list->objectId()).size(), 801u);

    auto* screen = new ObservingListViewController(context());
    screen->setObservingList(list);
    auto* stack = new kit::KVNavigationController(screen);
    stack->resize(480, 700);
    stack->show();
    QApplication::processEvents();
    ASSERT_EQ(screen->sortedSkyObjects().size(), 801u);

    // Sorted by magnitude, the last row is moved to the top: the list takes its own order, the
    // one shown, when the screen goes.
    screen->sortBy(4);
    const std::vector<std::string> byMagnitude = places(screen->sortedSkyObjects());
    screen->setEditing(true);
    screen->tableView_moveRowAtIndexPath_toIndexPath(800, 0);
    screen->setEditing(false);
    std::vector<std::string> expected = byMagnitude;
    // Moves the last element to the front and shifts the others down by one, as a, b, c becomes c,
    // a, b. That is what dragging row 800 to row 0 should give.
    std::rotate(expected.begin(), expected.end() - 1, expected.end());
    EXPECT_EQ(places(screen->sortedSkyObjects()), expected);
    stack->hide();
    // Sort type 0 is the list's own order. Hiding the stack made the screen write its shown order
    // into the list, so sortedObjects() now yields the magnitude order with the moved row first.
    EXPECT_EQ(list->sortType(), 0);
    EXPECT_EQ(places(list->sortedObjects()), expected);
    ASSERT_TRUE(saved(list));
    // saved() looks only at the list's own id and flag, so the server is asked until the entries
    // from all its records form the expected sequence.
    ASSERT_TRUE(cloudtest::waitFor([&] { return serverPlaces(list->objectId()) == expected; }));

    // Under a filter nothing is written back; every entry stays.
    list->setFilterType(fnd::UserDefaults::standard(), 2);
    stack->show();
    QApplication::processEvents();
    EXPECT_EQ(screen->sortedSkyObjects().size(), 801u);
    screen->tableView_commitEditingStyle_forRowAtIndexPath(0);
    EXPECT_EQ(screen->sortedSkyObjects().size(), 801u);  // refused with the "Edit List" alert
    EXPECT_EQ(alerts(), QStringList{"Edit List: Please switch to showing all objects before editing this list."});
    closeAlerts();
    // With the filter still on, the deletion below would be refused like the one above.
    list->setFilterType(fnd::UserDefaults::standard(), 0);

    // A synchronisation while a deletion waits for the screen to be left keeps the deletion.
    screen->refreshObjects();
    screen->setEditing(true);
    screen->tableView_commitEditingStyle_forRowAtIndexPath(0);
    screen->setEditing(false);
    // Calling the listeners by hand plays the end of a synchronisation while the list still lacks
    // the deletion, which is written only when the screen is hidden.
    app::UserProfile::userProfile().callFetchedDataListenersForKey("observingListsComplete");
    EXPECT_EQ(screen->sortedSkyObjects().size(), 800u);
    stack->hide();
    ASSERT_TRUE(saved(list));
    expected.erase(expected.begin());
    ASSERT_TRUE(cloudtest::waitFor([&] { return serverPlaces(list->objectId()) == expected; }));
    delete stack;
}

// Follows the exported document from the server through mail, the program's import, a stranger's
// request and the save service. The title holds slashes and M31 is listed twice, to exercise the
// file name and the import's handling of repeats.
TEST_F(ListsOnServer, TheServersSkylistIsTheListAndOnlyItsOwnerGetsIt)
{
    std::vector<SkyObjectID> ids = {find("Jupiter"), find("M31"), find("Vega"), find("M31"), find("NGC 7000")};
    std::shared_ptr<app::ObservingList> list = savedList("Autumn/../Night", ids);

    std::vector<info::ObservingListViewController::MailMessage> mailed;
    info::ObservingListViewController::MailServices services;
    services.internetConnected = [] { return true; };
    services.canSendMail = [] { return true; };
    // Records the message in place of opening a mail program, so the test can inspect the subject,
    // name and contents.
    services.compose = [&](const auto& message) { mailed.push_back(message); };
    info::ObservingListViewController::setMailServices(services);

    ObservingListViewController screen(context());
    screen.setObservingList(list);
    screen.emailActionButtonTouched();
    ASSERT_TRUE(cloudtest::waitFor([&] { return !mailed.empty(); }));
    // This refers into the vector and is used until near the end of the test, so nothing more may
    // be mailed while it is in use.
    const auto& message = mailed.front();
    EXPECT_EQ(message.subject, "Zenithara Observing List: Autumn/../Night");
    EXPECT_EQ(message.mimeType, "application/x-zenithara_list");
    // The slashes become underscores, so the name cannot lead out of a folder, while the subject
    // above keeps the title as typed.
    EXPECT_EQ(message.fileName, "Autumn_.._Night.skylist");

    // The program's own import reads the document back as the same entries, in order.
    const std::filesystem::path folder = cloudtest::temporaryStore("skylist");
    std::filesystem::create_directories(folder);
    const std::string path = (folder / message.fileName).string();
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the import opens the file.
    std::ofstream(path) << message.attachment;
    app::ObservingListImport::Observations observations;
    std::shared_ptr<app::ObservingList> imported = app::ObservingListImport::convert(path, "Back", &observations);
    ASSERT_TRUE(imported) << message.attachment;
    // Five places are built and the one at index 3, the second M31, is removed, leaving Jupiter,
    // M31, Vega and NGC 7000.
    std::vector<std::string> want;
    for (const SkyObjectID& id : ids)
        want.push_back(std::to_string(id.file) + "," + std::to_string(id.region) + "," + std::to_string(id.index));
    want.erase(want.begin() + 3);  // the import keeps an object once
    EXPECT_EQ(places(imported->skyObjectsList()), want);

    // Another user cannot have it.
    const cloudtest::Rest rest;
    const std::string stranger = rest.signUp(cloudtest::uniqueName("stranger"), "stranger-pw-1234");
    // Without a session the refusal below would only show that an anonymous request fails, not
    // that another user's does.
    ASSERT_FALSE(stranger.empty());
    const auto refused =
        rest.send("POST", "functions/exportObservingList", {{"observingListID", list->objectId()}}, stranger);
    EXPECT_EQ(refused.code(), 101) << refused.body.dump();
    // The same request with the owner's session succeeds, so the refusal came from who asked and
    // not from the request. The answer must equal the mailed attachment exactly.
    const auto own = rest.send("POST", "functions/exportObservingList", {{"observingListID", list->objectId()}},
                               user->sessionToken());
    EXPECT_EQ(own.body.value("result", ""), message.attachment);

    // "Save List…" hands the same document to the save service; without a mail program the
    // refusal offers it.
    std::vector<info::ObservingListViewController::MailMessage> saved;
    services.save = [&](const auto& document) { saved.push_back(document); };
    services.canSendMail = [] { return false; };
    info::ObservingListViewController::setMailServices(services);
    QStringList entries;
    kit::KVAlertController* sheet = screen.moreTapped();
    for (QAbstractButton* button : sheet->buttons()) entries << button->text();
    EXPECT_TRUE(entries.contains("Save List…")) << entries.join(", ").toStdString();
    closeAlerts();
    screen.saveListTouched();
    ASSERT_TRUE(cloudtest::waitFor([&] { return !saved.empty(); }));
    EXPECT_EQ(saved.front().attachment, message.attachment);
    EXPECT_EQ(saved.front().fileName, "Autumn_.._Night.skylist");
    screen.emailActionButtonTouched();
    EXPECT_EQ(alerts(),
              QStringList{"This Device Cannot Send Email: You can save the list as a .skylist file instead."});
    closeAlerts();
    // Still the one message from before: the refused attempt did not reach compose.
    EXPECT_EQ(mailed.size(), 1u);
    // Mail is made available again so that the next alert can only come from the list having no
    // record on the server.
    services.canSendMail = [] { return true; };
    info::ObservingListViewController::setMailServices(services);

    // A list not yet on the server cannot be mailed.
    auto local = app::ObservingList::create();
    local->setTitle("Fresh");
    screen.setObservingList(local);
    screen.emailActionButtonTouched();
    EXPECT_EQ(alerts(), QStringList{"Can Not Email List Named Fresh: The list does not yet exist on the server."});
    closeAlerts();
}

}  // namespace

namespace {

// Sorts and filters an object list, turns it into an observing list and checks that the new list
// has exactly the shown objects, in the shown order, both in the profile and on the server.
TEST_F(ListsOnServer, MakingAFilteredObjectListIntoAListKeepsTheShownObjectsInTheirOrder)
{
    info::ObjectListViewController screen(context(), ListMgr::getList("Messier Objects"));
    screen.refreshObjects();
    const size_t all = screen.skyObjectIDs().size();
    screen.wantsTonightOnly(true);
    screen.sortBy(4);
    const std::vector<SkyObjectID> shown = screen.skyObjectIDs();
    // If the filter hid nothing, the test could not tell a list made from the shown objects from
    // one made from them all.
    ASSERT_LT(shown.size(), all);
    screen.makeIntoObservingList();
    ASSERT_TRUE(cloudtest::waitFor([&] { return lists().size() == 1 && !lists()[0]->objectId().empty(); }));
    std::shared_ptr<app::ObservingList> made = lists()[0];
    EXPECT_EQ(made->title(), "Messier Objects");
    std::vector<std::string> want;
    for (const SkyObjectID& id : shown)
        want.push_back(std::to_string(id.file) + "," + std::to_string(id.region) + "," + std::to_string(id.index));
    // The magnitude order of the screen has become the new list's own order.
    EXPECT_EQ(places(made->sortedObjects()), want);
    ASSERT_TRUE(cloudtest::waitFor([&] { return serverPlaces(made->objectId()) == want; }));
    // Saved once, as the user's: the second client finds it with the user as owner.
    const nlohmann::json onServer = serverLists();
    ASSERT_EQ(onServer.size(), 1u);
    EXPECT_EQ(onServer[0]["user"]["objectId"], user->objectId());
    // The alert may come later than the save. The wait's result is not checked, because the
    // comparison below fails anyway if no alert has appeared.
    cloudtest::waitFor([] { return !alerts().isEmpty(); });
    EXPECT_EQ(alerts(), QStringList{"Observing List Created: The observing list \"Messier Objects\" has been "
                                    "successfully created. You can find it in \"Observing Lists\" under the Observe "
                                    "button."});
    closeAlerts();
}

}  // namespace
