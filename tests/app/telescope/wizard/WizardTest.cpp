// The connection wizard's first steps: the six connection types and what each hands on, the scope
// lists and their sorting, step counts and the fixed presets of two scope types, the connection
// test against real and scripted peers (off the main thread, cancellable, with a deadline), saving
// and returning to the list, icons and the Wirlo page. Every peer listens on 127.0.0.1.
#include "WizardFixture.h"

#include <AlpacaServerPeer.h>
#include <IndiServerPeer.h>
#include <KVTextField.h>
#include <LumisightExplorerSettingsViewController.h>
#include <ScriptedMount.h>

#include <QCollator>

#include <algorithm>
#include <cctype>
#include <functional>
#include <iterator>

using namespace wizardtest;

namespace {

// --- Connection type ------------------------------------------------------------------------------

TEST_F(Wizard, ConnectionTypesInOrderAndWhatEachHandsOn)
{
    // The screen is built on the fixture's current preset and pushed over the list, so whatever a
    // selection writes can be read back from preset.
    auto* first = openWizard();
    EXPECT_EQ(first->tableView()->rowCount(), 12) << "a header row, five gaps and six types";
    EXPECT_EQ(first->tableView()->rowHeight(0), 60);
    // The position of a title is also the number that typeAndMountFor and the selection calls use,
    // here and in the later tests: 2 is the phone dock, 3 CORVANTA, 4 Wirlo and 5 Other.
    // Reordering the types means renumbering those calls.
    const char* titles[] = {"ASCOM Alpaca", "INDI", "CORVANTA LMX", "CORVANTA", "Wirlo", "Other"};
    // The header is row 0, and type i sits at row 2 * i + 1 with a gap row between neighbours:
    // type 0 at row 1, type 5 at row 11, which makes the 12 rows counted above.
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(first->cellForSection(i)->textLabel()->text().toStdString(), titles[i]);
        EXPECT_EQ(first->tableView()->rowHeight(2 * i + 1), 80);
        EXPECT_EQ(first->tableView()->cellAtRow(2 * i + 1), first->cellForSection(i));
        EXPECT_FALSE(first->cellForSection(i)->imageView()->pixmap().isNull());
    }
    EXPECT_EQ(first->windowTitle(), QString()) << "the first step shows no step title";
    ASSERT_NE(first->cancelButton(), nullptr);
    EXPECT_FALSE(navigation->backAction()->isVisible()) << "Cancel is the one way back";

    // Rows 2 and 3 have tests of their own further down. The protocol and stepMax columns are
    // compared only for the rows that end on the Wi-Fi device step, because the type and mount
    // step replaces the protocol with the first entry of its own list when it creates a preset.
    struct Case {
        int row;
        int32_t protocol, connection, port;
        const char* address;  // none: not checked
        const char* screen;
        uint64_t stepMax;
    } cases[] = {
        {0, 1000, 4, 11111, nullptr, "WiFiDeviceConfigurationView", 3},
        {1, 1001, 8, 7624, nullptr, "WiFiDeviceConfigurationView", 3},
        {4, 100, 16, 4030, "10.0.0.1", "ScopeTypeAndMountSettingsViewController", 0},
        {5, 100, 3, 4030, "10.0.0.1", "ScopeTypeAndMountSettingsViewController", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        // Each round starts from the list with a new preset and an empty record. The selection
        // before it has already changed the old preset, and the size check below counts the
        // openings of one round.
        navigation->popToRootViewController();
        preset = EquipmentSettings::createDefaultEquipmentSettings();
        handed.clear();
        // The first argument is the section and the second the row within it. On this screen every
        // type is a section of its own, so the row is 0; on the type and mount screen, section 1
        // holds the mounts and section 2 the scope types.
        openWizard()->tableView_didSelectRowAtIndexPath(c.row, 0);
        EXPECT_EQ(preset->deviceConnectionType(), c.connection);
        EXPECT_EQ(preset->deviceCommPortNum(), c.port);
        if (c.address) {
            EXPECT_EQ(preset->deviceCommIPAddress(), c.address);
        }
        if (std::string(c.screen) == "WiFiDeviceConfigurationView") {
            EXPECT_EQ(preset->deviceProtocolType(), c.protocol);
            ASSERT_EQ(handed.size(), 1u);
            EXPECT_EQ(handed[0].screen, c.screen);
            EXPECT_EQ(handed[0].preset, preset) << "the same preset object goes on";
            EXPECT_TRUE(handed[0].creating);
            EXPECT_EQ(handed[0].step, 2u);
            EXPECT_EQ(handed[0].stepMax, c.stepMax);
        } else {
            auto* next = topAs<app::ScopeTypeAndMountSettingsViewController>();
            ASSERT_NE(next, nullptr);
            EXPECT_EQ(next->equipmentSettings(), preset);
            EXPECT_EQ(next->wizardStepNumber(), 2u);
            EXPECT_TRUE(next->creatingNewSettings());
        }
    }
}

TEST_F(Wizard, CancelRevertsClearsTheMarkAndReturnsToTheList)
{
    // The preset is given a name before the screen opens and changed after it, so Cancel has
    // something to revert. The fixture has already set the editing mark that Cancel must clear.
    preset->setName("Kept");
    auto* first = openWizard();
    preset->initForWirlo();
    preset->setName("Changed");
    first->cancelButtonTapped();
    // Runs the main loop for a moment of virtual time, so that work the pop leaves queued is done
    // before the top of the stack is read.
    fnd::RunLoop::main().runFor(0.1);
    EXPECT_EQ(top(), list);
    EXPECT_FALSE(preset->editing());
    EXPECT_NE(preset->name().value_or(""), "Changed");
    EXPECT_FALSE(app::presets::HasEquipmentSettings(app::UserProfile::userProfile(), preset.get()));
}

// The phone dock's own page is the wizard's last step: it shows the preset named after the chosen
// dock model (or after its kind before one was chosen), says whether the dock can connect on this
// computer or why not, and its Save Preset saves the preset under the typed model and returns to
// the list. Nothing is saved before.
TEST_F(Wizard, PhoneDockEndsOnItsOwnPage)
{
    // The two rounds cross both questions: a chosen model with a dock that cannot connect, and no
    // chosen model, which shows "Phone Dock", with a dock that can.
    struct Case {
        const char* chosenModel;
        const char* shownName;
        const char* unavailable;  // why the dock cannot connect; empty: it can
    } cases[] = {
        {"Dock 130", "Dock 130", "The phone dock needs a camera, and this computer has none."},
        {"", "Phone Dock", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shownName);
        navigation->popToRootViewController();
        preset = EquipmentSettings::createDefaultEquipmentSettings();
        // SetUp marks only the preset it made itself, so the new one needs the mark too; the check
        // after saving is that it has been cleared.
        preset->setEditing(true);
        EquipmentWizardServices& services = EquipmentWizardServices::shared();
        // This callback and the one for the unavailable reason hold a reference to the round's
        // entry in cases. They stay installed after the round, until the next round replaces them
        // or TearDown resets the services, so they depend on cases lasting as long as the test
        // body.
        services.phoneDockModelName = [&c] { return std::string(c.chosenModel); };
        app::PresetScreenHooks hooks;
        hooks.profile = &app::UserProfile::userProfile();
        hooks.phoneDockUnavailableReason = [&c] { return std::string(c.unavailable); };
        // The opener builds the real page instead of a recorder, which is why handed stays empty
        // in this test. It keeps its own copy of hooks, since the opener remains in the shared
        // services after this round's local variable is gone.
        services.phoneDockSettings = [hooks](const EquipmentSettings::Ptr& p, bool creating, uint64_t step,
                                             uint64_t steps) {
            auto* page = new app::LumisightExplorerSettingsViewController(p, hooks);
            page->setCreatingNewSettings(creating);
            page->setWizardStepNumber(step);
            page->setWizardStepNumberMax(steps);
            return page;
        };
        openWizard()->tableView_didSelectRowAtIndexPath(2, 0);
        fnd::RunLoop::main().runFor(0.1);
        auto* page = topAs<app::LumisightExplorerSettingsViewController>();
        ASSERT_NE(page, nullptr) << "the dock page follows the connection type";
        EXPECT_EQ(page->equipmentSettings(), preset);
        EXPECT_TRUE(page->creatingNewSettings());
        EXPECT_EQ(page->wizardStepNumber(), 2u);
        // The dock skips the type and mount step, so the connection type is step 1 and this page
        // is step 2 of 2.
        EXPECT_EQ(page->wizardStepNumberMax(), 2u);
        EXPECT_EQ(preset->deviceProtocolType(), 93);
        EXPECT_EQ(page->scopeModelField()->text().toStdString(), c.shownName);
        EXPECT_FALSE(app::presets::HasEquipmentSettings(app::UserProfile::userProfile(), preset.get()))
            << "not saved before Save Preset";
        EXPECT_TRUE(handed.empty());

        // Connect: enabled, or disabled with the reason shown and as its tooltip.
        const bool can = std::string(c.unavailable).empty();
        EXPECT_EQ(page->connectCell()->textLabel()->isEnabled(), can);
        EXPECT_EQ(page->connectCell()->textLabel()->text(), "Connect");
        if (can) {
            EXPECT_TRUE(page->connectCell()->detailTextLabel()->text().startsWith("Available"));
        } else {
            EXPECT_EQ(page->connectCell()->detailTextLabel()->text().toStdString(), c.unavailable);
            EXPECT_EQ(page->connectCell()->toolTip().toStdString(), c.unavailable);
        }

        // The typed model differs from the name shown in either round, so the name checked after
        // saving can only have come from this field.
        page->scopeModelField()->setText("Explorer 80");
        page->checkNowButton()->click();
        ASSERT_TRUE(waitFor([&] { return top() == list; }));
        EXPECT_EQ(preset->name(), "Explorer 80");
        EXPECT_FALSE(preset->editing());
        EXPECT_TRUE(app::presets::HasEquipmentSettings(app::UserProfile::userProfile(), preset.get()));
        EXPECT_TRUE(alerts.empty());
        // Leaves the profile without presets, as SetUp does, before the next round saves another
        // one.
        app::presets::EquipmentSettingsList(app::UserProfile::userProfile()).clear();
    }
}

// --- Scope type and mount -------------------------------------------------------------------------

TEST_F(Wizard, ScopeListsFollowTheConnectionSortedByName)
{
    // The counts are exact, so adding or removing a scope type means changing them. They agree
    // with the sets: "Other" has 57 types, Wirlo lacks five of those (100, 91, 90, 85 and 87), and
    // 57 - 5 = 52. Types 1000 and 1001 are in neither list, as they are connection types of their
    // own.
    struct Case {
        int row;
        size_t count;
        std::set<int32_t> mustHave, mustNotHave;
    } cases[] = {
        {5, 57, {100, 91, 90, 85, 87, 1, 70}, {1000, 1001}},
        {4, 52, {1, 70, 59}, {100, 91, 90, 85, 87, 1000, 1001}},
        {3, 7, {22, 23, 24, 25, 26, 51, 91}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        navigation->popToRootViewController();
        preset = EquipmentSettings::createDefaultEquipmentSettings();
        auto* screen = typeAndMountFor(c.row);
        ASSERT_NE(screen, nullptr);
        const auto& types = screen->scopeTypes();
        ASSERT_EQ(types.size(), c.count);
        std::set<int32_t> ids;
        for (const auto& t : types) ids.insert(t.identifier);
        for (int32_t id : c.mustHave) EXPECT_TRUE(ids.count(id)) << id;
        for (int32_t id : c.mustNotHave) EXPECT_FALSE(ids.count(id)) << id;
        // The check uses the same kind of comparison as a reader of the list would expect: by the
        // locale's rules and without regard to case. Equal names may stand in either order, since
        // the comparison is strictly less than.
        QCollator collator;
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        EXPECT_TRUE(std::is_sorted(types.begin(), types.end(), [&collator](const auto& a, const auto& b) {
            return collator.compare(QString::fromStdString(a.name), QString::fromStdString(b.name)) < 0;
        }));
        // Creating picks the first entry and "Alt-Az. GoTo"; their rows are the checked ones.
        EXPECT_EQ(preset->deviceProtocolType(), types.front().identifier);
        // The mount type's number is also its row in the mount section, so type 5 is expected to
        // be checked at mountCell(5).
        EXPECT_EQ(preset->scopeMountType(), 5);
        EXPECT_TRUE(screen->scopeCell(0)->checked());
        EXPECT_TRUE(screen->mountCell(5)->checked());
        EXPECT_FALSE(screen->mountCell(0)->checked());
    }
    // The language's collation, not byte order: iOptron stands among the I's, not after "Z".
    navigation->popToRootViewController();
    preset = EquipmentSettings::createDefaultEquipmentSettings();
    auto* other = typeAndMountFor(5);
    EXPECT_EQ(other->scopeTypes().front().name, "Astro-Physics GTO");
    // A search with rfind from position 0 can match only at the very start, so a result other than
    // 0 means that the last name does not begin with "iOptron".
    EXPECT_NE(other->scopeTypes().back().name.rfind("iOptron", 0), 0u);
    const auto& names = other->scopeTypes();
    const auto ioptron =
        std::find_if(names.begin(), names.end(), [](const auto& t) { return t.name.starts_with("iOptron"); });
    ASSERT_NE(ioptron, names.end());
    EXPECT_EQ(std::toupper(static_cast<unsigned char>(std::prev(ioptron)->name[0])) <= 'I', true);
}

TEST_F(Wizard, StepCountsAndTitles)
{
    // "Other" as it opens, for each kind of scope: the next step counts as many steps as this one.
    {
        auto* opened = typeAndMountFor(5);
        // One screen serves all three protocols, so the total has to be worked out again at each
        // selection and not just when the screen opens.
        for (const int32_t protocol : {1, 90, 59}) {
            SCOPED_TRACE(protocol);
            opened->tableView_didSelectRowAtIndexPath(2, rowOf(*opened, protocol));
            // The total is read before Next is tapped. For type 59, whose fixed values Next
            // applies, this also shows that applying them does not change the total handed on.
            const uint64_t count = opened->wizardStepNumberMax();
            EXPECT_EQ(opened->windowTitle(), QString("Step 2 of %1").arg(count));
            handed.clear();
            opened->nextButtonTapped();
            ASSERT_EQ(handed.size(), 1u);
            EXPECT_EQ(handed[0].step, 3u);
            EXPECT_EQ(handed[0].stepMax, count);
        }
        navigation->popToRootViewController();
        preset = EquipmentSettings::createDefaultEquipmentSettings();
    }
    auto* screen = typeAndMountFor(5);
    screen->tableView_didSelectRowAtIndexPath(2, rowOf(*screen, 90));
    // Type 90 goes from this step straight to the options, so it ends at step 3. Type 1 goes to
    // the communication step first, which makes the total one higher.
    EXPECT_EQ(screen->wizardStepNumberMax(), 3u);
    EXPECT_EQ(screen->windowTitle(), "Step 2 of 3");
    screen->tableView_didSelectRowAtIndexPath(2, rowOf(*screen, 1));  // serial and network
    EXPECT_EQ(screen->wizardStepNumberMax(), 4u);
    EXPECT_EQ(screen->windowTitle(), "Step 2 of 4");
    // Without a name, findChild returns the first label it finds in the bar, so this relies on
    // that label being the title.
    auto* barTitle = navigation->navigationBar()->findChild<QLabel*>();
    ASSERT_NE(barTitle, nullptr);
    EXPECT_EQ(barTitle->text(), "Step 2 of 4") << "the bar shows the new count";
    EXPECT_EQ(screen->scopeTypeValue()->text(), "Meade LX200 Classic");
    // Section 1, row 2 is mount type 2. Both the stored value and the check mark must move, and
    // the mark must leave row 5, where creation had put it.
    screen->tableView_didSelectRowAtIndexPath(1, 2);
    EXPECT_EQ(preset->scopeMountType(), 2);
    EXPECT_TRUE(screen->mountCell(2)->checked());
    EXPECT_FALSE(screen->mountCell(5)->checked());

    navigation->popToRootViewController();
    preset = EquipmentSettings::createDefaultEquipmentSettings();
    EXPECT_EQ(typeAndMountFor(4)->windowTitle(), "Step 2") << "a Wirlo wizard shows no total";

    // Edited, not created: the screen keeps its own title.
    app::ScopeTypeAndMountSettingsViewController edit;
    // This screen is never pushed on a stack, so its view is loaded and shown by hand, in that
    // order. Nothing marks it as creating a preset, and that is what must keep the step title from
    // replacing "Telescope" even though a step number is set.
    edit.setWindowTitle("Telescope");
    edit.setEquipmentSettings(preset);
    edit.setWizardStepNumber(2);
    edit.loadViewIfNeeded();
    edit.viewWillAppear();
    EXPECT_EQ(edit.windowTitle(), "Telescope");
}

TEST_F(Wizard, FixedPresetsOfTwoScopeTypesKeepTheChosenMount)
{
    // The expected values come from a second preset filled by the same method, so the test follows
    // along when those fixed values change.
    EquipmentSettings reginato;
    reginato.initForReginatoEncoder();

    auto* screen = typeAndMountFor(5);
    // The type is chosen first and the mount second, and only then is Next tapped. Mount 0 differs
    // from the 5 that creation selects, so finding it afterwards shows that the user's choice
    // survived both the defaults and the fixed values.
    screen->tableView_didSelectRowAtIndexPath(2, rowOf(*screen, 59));
    screen->tableView_didSelectRowAtIndexPath(1, 0);
    screen->nextButtonTapped();
    EXPECT_EQ(preset->deviceProtocolType(), 59);
    EXPECT_EQ(preset->scopeMountType(), 0) << "not the fixed preset's mount";
    EXPECT_EQ(preset->deviceCommIPAddress(), reginato.deviceCommIPAddress());
    EXPECT_EQ(preset->scopeRAEncoderTicksPerRev(), reginato.scopeRAEncoderTicksPerRev());
    ASSERT_EQ(handed.size(), 1u);
    EXPECT_EQ(handed[0].screen, "ScopeCommunicationView");
    EXPECT_EQ(handed[0].step, 3u);

    // Editing a Reginato preset: opening changes nothing; Next restores the fixed values but not
    // the mount.
    auto existing = EquipmentSettings::createDefaultEquipmentSettings();
    // The preset is filled with the fixed values first and then given its own; in the other order
    // the fixed values would overwrite the edits before the screen ever saw them.
    existing->initForReginatoEncoder();
    existing->setScopeMountType(1);
    existing->setName("Mine");
    existing->setDeviceCommIPAddress("127.0.0.1");
    existing->setDeviceCommPortNum(9999);
    existing->setScopeTimeoutSecs(7);
    auto* edit = new app::ScopeTypeAndMountSettingsViewController;
    edit->setEquipmentSettings(existing);
    navigation->pushViewController(edit);
    // Pushing the screen shows it with an existing preset. A screen creating a preset would pick
    // the first type and mount 5 here; an editing one must leave both values alone.
    EXPECT_EQ(existing->deviceProtocolType(), 59);
    EXPECT_EQ(existing->scopeMountType(), 1);
    edit->nextButtonTapped();
    EXPECT_EQ(existing->name(), reginato.name());
    EXPECT_EQ(existing->deviceCommIPAddress(), reginato.deviceCommIPAddress());
    EXPECT_EQ(existing->deviceCommPortNum(), reginato.deviceCommPortNum());
    EXPECT_EQ(existing->scopeTimeoutSecs(), reginato.scopeTimeoutSecs());
    EXPECT_EQ(existing->scopeMountType(), 1);
}

TEST_F(Wizard, NextOpensTheStepOfTheChosenKind)
{
    // The last two rows choose the same protocol, 2, and differ only in the connection: under
    // "Other" it leads to the communication step, under Wirlo to the Wi-Fi device step.
    struct Case {
        int connectionRow;
        int32_t protocol;
        const char* screen;  // an opener's name, or "Gatewise"
    } cases[] = {
        {3, 91, "Gatewise"},
        {5, 90, "ScopeOptionsView"},
        {5, 100, "ScopeOptionsView"},  // the demo is serial only
        {5, 2, "ScopeCommunicationView"},
        {4, 2, "WiFiDeviceConfigurationView"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.protocol);
        navigation->popToRootViewController();
        preset = EquipmentSettings::createDefaultEquipmentSettings();
        handed.clear();
        auto* screen = typeAndMountFor(c.connectionRow);
        const int row = rowOf(*screen, c.protocol);
        // rowOf gives -1 for a type that is not in this connection's list, and the test must stop
        // there instead of selecting row -1.
        ASSERT_GE(row, 0);
        screen->tableView_didSelectRowAtIndexPath(2, row);
        screen->nextButtonTapped();
        EXPECT_EQ(preset->name(), preset->titleString()) << "a preset without a name takes its default";
        if (std::string(c.screen) == "Gatewise") {
            // The Gatewise step is the wizard's own screen and not made by a replaced opener, so
            // it is looked for on the stack and not in handed.
            auto* next = topAs<app::ScopeGatewiseCommunicationViewController>();
            ASSERT_NE(next, nullptr);
            EXPECT_TRUE(next->wantsNextButton());
            EXPECT_EQ(next->wizardStepNumber(), 3u);
            ASSERT_NE(next->toolbarNextButton(), nullptr);
            EXPECT_TRUE(navigation->navigationBar()->actions().contains(next->toolbarNextButton()));
        } else {
            ASSERT_EQ(handed.size(), 1u);
            EXPECT_EQ(handed[0].screen, c.screen);
            EXPECT_EQ(handed[0].step, 3u);
            EXPECT_EQ(handed[0].stepMax, screen->wizardStepNumberMax());
        }
    }
}

// --- Connection test ------------------------------------------------------------------------------

TEST_F(Wizard, ConnectionTestAgainstRealAndScriptedPeers)
{
    using Screen = app::EquipmentSettingsEditViewController;
    AlpacaServerPeer alpaca;
    // The mount gives the same default answer whatever it is sent, so the result does not depend
    // on a particular command.
    ScriptedMount mount([](const std::string&) { return MountAnswer{}; });
    IndiServerPeer indi;

    auto p = EquipmentSettings::createDefaultEquipmentSettings();
    // The init method fills in the connection's own settings, so the peer's address and port are
    // set after it. The same order holds for the LX200 preset below.
    p->initForAlpaca();
    p->setDeviceCommIPAddress("127.0.0.1");
    p->setDeviceCommPortNum(alpaca.port);
    EXPECT_EQ(Screen::testConnectionOfPreset(*p), ScopeSuccess);
    p->initForOther();
    p->setDeviceProtocolType(1);  // LX200 over the network
    p->setDeviceCommIPAddress("localhost");  // a host name is resolved to its IPv4 address
    p->setDeviceCommPortNum(mount.port());
    EXPECT_EQ(Screen::testConnectionOfPreset(*p), ScopeSuccess);
    // The INDI checks run only when a server is running. Killing it and trying the same port again
    // shows the difference between a peer that answers and one that is gone.
    if (indi.running) {
        EXPECT_EQ(Screen::testTCPConnectionToIPAddr_andPort("127.0.0.1", indi.port, 1001), ScopeSuccess);
        indi.kill();
        EXPECT_EQ(Screen::testTCPConnectionToIPAddr_andPort("127.0.0.1", indi.port, 1001), ScopeNoConnection);
    }
    // With no address there is nothing to connect to, which must be reported differently from a
    // peer that does not answer.
    EXPECT_EQ(Screen::testTCPConnectionToIPAddr_andPort("", 4030), ScopeLinkNotConfigured);
    p->setDeviceConnectionType(EquipmentSettings::kSerial);
    p->setDeviceProtocolType(100);  // serial only: no network at all
    EXPECT_EQ(Screen::testConnectionOfPreset(*p), ScopeLinkNotConfigured);
}

TEST_F(Wizard, ConnectionChecksRunOffTheMainThreadAndCanBeCancelledOrTimeOut)
{
    app::ScopeGatewiseCommunicationViewController screen;
    screen.setEquipmentSettings(preset);
    std::atomic<bool> release{false};
    std::thread::id workerThread;
    std::vector<int> results;
    screen.startConnectionCheck(
        [&] {
            // A plain variable is enough here, because the main thread reads it only after the
            // result, which is produced after this write, has arrived through the main loop.
            workerThread = std::this_thread::get_id();
            return 0;
        },
        [&](int r) { results.push_back(r); });
    ASSERT_TRUE(waitFor([&] { return !results.empty(); }));
    EXPECT_NE(workerThread, std::this_thread::get_id());
    EXPECT_EQ(results, std::vector<int>{0});

    // Cancelled: the result that comes later is dropped.
    results.clear();
    // Atomic because the worker sets it while the main thread keeps reading it in the wait below.
    std::atomic<bool> ran{false};
    screen.startConnectionCheck(
        [&] {
            ran = true;
            return 0;
        },
        [&](int r) { results.push_back(r); });
    screen.cancelConnectionCheck();
    // Cancelling does not count on the work being stopped. The test gives the work time to run and
    // then runs the loop a little longer, so that a late result would have had its chance to be
    // delivered.
    waitFor([&] { return ran.load(); });
    fnd::RunLoop::main().runFor(0.5);
    EXPECT_TRUE(results.empty());

    // A check that hangs ends at the deadline with the time-out code, once.
    EquipmentWizardServices::shared().connectionCheckDeadline = 5;
    screen.startConnectionCheck(
        [&] {
            while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(5));
            return 0;
        },
        [&](int r) { results.push_back(r); });
    // Six virtual seconds take the clock past the deadline of five without a real wait, while the
    // worker is still looping in real time.
    fnd::RunLoop::main().runFor(6);
    EXPECT_EQ(results, std::vector<int>{ScopeTimedOut});
    // Lets the worker leave its loop, which refers to this test's local variables and would
    // otherwise never end. The loop then runs for 0.3 seconds of real time on a condition that is
    // never met, so that the late 0 could arrive; there must still be one result.
    release = true;
    fnd::RunLoop::main().runUntil([] { return false; }, 0.3);
    EXPECT_EQ(results.size(), 1u);
}

// --- Saving and returning -------------------------------------------------------------------------

TEST_F(Wizard, SavingAddsOrResavesAndReturnsToTheList)
{
    auto* screen = typeAndMountFor(5);
    auto* deeper = new app::ScopeGatewiseCommunicationViewController;
    deeper->setEquipmentSettings(preset);
    navigation->pushViewController(deeper);
    // The list, the connection type, the type and mount step and this one. Saving must go back
    // past all three wizard screens, not just the top one.
    ASSERT_EQ(navigation->depth(), 4);
    bool done = false;
    deeper->saveEquipmentAndPopBackToListView(true, [&](bool) { done = true; });
    ASSERT_TRUE(waitFor([&] { return done; }));
    // The callback reports the save; the short run lets the return to the list finish before the
    // stack is read.
    fnd::RunLoop::main().runFor(0.1);
    EXPECT_EQ(top(), list);
    EXPECT_FALSE(preset->editing());
    auto& profile = app::UserProfile::userProfile();
    EXPECT_TRUE(app::presets::HasEquipmentSettings(profile, preset.get()));
    EXPECT_EQ(app::presets::EquipmentSettingsList(profile).size(), 1u);
    (void)screen;

    // A second save re-saves the same record; without a list below, one screen is popped.
    auto* page = new app::ScopeTypeAndMountSettingsViewController;
    page->setEquipmentSettings(preset);
    // The root of this stack does not carry the object name by which the preset list is
    // recognised. With no list to return to, saving pops just the page: three screens become two.
    auto plain = std::make_unique<kit::KVNavigationController>(new QWidget);
    plain->pushViewController(new QWidget);
    plain->pushViewController(page);
    done = false;
    page->saveEquipmentAndPopBackToListView(true, [&](bool) { done = true; });
    ASSERT_TRUE(waitFor([&] { return done; }));
    EXPECT_EQ(plain->depth(), 2);
    // The preset is already in the profile, so saving it again must not add a second entry.
    EXPECT_EQ(app::presets::EquipmentSettingsList(profile).size(), 1u);
}

// Signed out, the profile takes no new preset: the save says so with the profile's reason and
// still returns to the list; nothing was added.
TEST_F(Wizard, AddingAPresetSignedOutIsRefused)
{
    // SetUp signs in a new account before each test, so the sign-out does not carry over to the
    // next one.
    cloud::Client::shared().setCurrentUser(nullptr);
    auto* screen = typeAndMountFor(5);
    preset->setName("Backyard LX200");
    // saved starts as true, so the false expected below can only come from the callback.
    bool done = false, saved = true;
    screen->saveEquipmentAndPopBackToListView(true, [&](bool ok) {
        saved = ok;
        done = true;
    });
    ASSERT_TRUE(waitFor([&] { return done; }));
    fnd::RunLoop::main().runFor(0.1);
    EXPECT_FALSE(saved);
    EXPECT_EQ(top(), list);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].first, "Could Not Add Backyard LX200");
    EXPECT_EQ(alerts[0].second, "Cannot add object to your saved data. No current user.");
    EXPECT_TRUE(app::presets::EquipmentSettingsList(app::UserProfile::userProfile()).empty());
}

// Each kind of preset has its own picture and accent colour; the pictures are drawn red on
// transparent in night vision.
TEST_F(Wizard, PresetIconsAndAccentColours)
{
    using Screen = app::EquipmentSettingsEditViewController;
    // The size is what a request for 64 must return. Alpaca's picture comes out as 64 by 51, so 64
    // is a limit for the longer side and not a promise of a square.
    struct Kind {
        const char* what;
        std::function<void(EquipmentSettings&)> make;
        QSize size;
        QColor accent;
    };
    const Kind kinds[] = {
        {"Alpaca", [](EquipmentSettings& p) { p.initForAlpaca(); }, {64, 51}, kit::KVColor::ascomYellow()},
        {"INDI", [](EquipmentSettings& p) { p.initForINDI(); }, {64, 64}, kit::KVColor::indiOrange()},
        {"Wirlo", [](EquipmentSettings& p) { p.initForWirlo(); }, {64, 64}, QColor(59, 42, 141)},
        {"phone dock",
         [](EquipmentSettings& p) { p.initForLumisightExplorer(); },
         {64, 64},
         kit::KVColor::lumisightBlue()},
        {"maker's mount",
         [](EquipmentSettings& p) { p.initForCorvantaAux(); },
         {64, 64},
         kit::KVColor::corvantaOrange()},
        {"camera", [](EquipmentSettings& p) { p.initForGlimmera(); }, {64, 64}, kit::KVColor::glimmeraBlue()},
        {"other", [](EquipmentSettings& p) { p.setDeviceProtocolType(1); }, {64, 64}, kit::KVColor::gray600()},
    };
    std::vector<QImage> pictures;
    for (const Kind& kind : kinds) {
        auto p = EquipmentSettings::createDefaultEquipmentSettings();
        kind.make(*p);
        const QImage day = Screen::equipmentSettings_imageWithSize(p.get(), 64);
        EXPECT_EQ(day.size(), kind.size) << kind.what;
        EXPECT_EQ(Screen::gradientColorForEquipmentSettings(p.get()), kind.accent) << kind.what;
        // Each picture is compared with those of all kinds before it, so every pair is compared
        // once: 21 comparisons for the seven kinds.
        for (const QImage& other : pictures) EXPECT_NE(day, other) << kind.what << " looks like another kind";
        pictures.push_back(day);

        // Only the drawing of the picture depends on the theme here, so the theme is set directly,
        // without restyling any widgets. It is put back before the pixel checks, because a failed
        // ASSERT leaves the test at once.
        kit::AppTheme::setAppTheme(kit::AppTheme::kNightVision);
        const QImage night = Screen::equipmentSettings_imageWithSize(p.get(), 64);
        kit::AppTheme::setAppTheme(kit::AppTheme::kDefault);
        int ink = 0;
        for (int y = 0; y < night.height(); ++y)
            for (int x = 0; x < night.width(); ++x) {
                const QColor c = night.pixelColor(x, y);
                // A fully transparent pixel shows nothing, so its colour does not matter and it
                // does not count as drawn.
                if (c.alpha() == 0) continue;
                ++ink;
                ASSERT_EQ(c.green() + c.blue(), 0) << kind.what << " at " << x << "," << y;
            }
        // 64 * 64 / 10 is 409 in whole numbers, so at least 410 pixels must be drawn. The same
        // limit applies to Alpaca's smaller picture of 3264 pixels.
        EXPECT_GT(ink, 64 * 64 / 10) << kind.what << " draws hardly anything";
    }
}

// Create, test and save end to end: "Other", an LX200 over the network, its address pointed at a
// scripted mount, the connection test off the main thread, then the last step's save.
TEST_F(Wizard, CreateTestAndSaveAPresetEndToEnd)
{
    ScriptedMount mount([](const std::string&) { return MountAnswer{}; });
    auto* types = typeAndMountFor(5);
    types->tableView_didSelectRowAtIndexPath(2, rowOf(*types, 1));
    types->tableView_didSelectRowAtIndexPath(1, 1);
    types->nextButtonTapped();
    ASSERT_EQ(handed.size(), 1u);
    ASSERT_EQ(handed[0].screen, "ScopeCommunicationView");
    // These two lines do what a user would do on the communication step, which is only a recorder
    // here. They reach the test because the wizard's screens share this one preset object.
    preset->setDeviceCommIPAddress("127.0.0.1");
    preset->setDeviceCommPortNum(mount.port());

    // 1 stands for "no result yet", and the wait ends as soon as the callback stores anything
    // else.
    int result = 1;
    types->startConnectionCheck([types] { return types->testConnection(); }, [&](int r) { result = r; });
    ASSERT_TRUE(waitFor([&] { return result != 1; }));
    EXPECT_EQ(types->connectionResultText(result), "Connection verified.");

    bool done = false;
    types->saveEquipmentAndPopBackToListView(true, [&](bool) { done = true; });
    ASSERT_TRUE(waitFor([&] { return done; }));
    fnd::RunLoop::main().runFor(0.1);
    EXPECT_EQ(top(), list);
    auto& profile = app::UserProfile::userProfile();
    // The preset was never named by the test: Next gave it the default title of its type, and it
    // is found under that.
    auto saved = app::presets::EquipmentSettingsWithTitle(profile, "Meade LX200 Classic");
    ASSERT_EQ(saved, preset);
    EXPECT_EQ(saved->deviceProtocolType(), 1);
    EXPECT_EQ(saved->scopeMountType(), 1);
    EXPECT_TRUE(alerts.empty());
}

// The Wirlo adapter's page: a manual address as given; discovery (off the main thread) or, when
// nothing answers, the automatic address.
TEST_F(Wizard, WirloPageAddressByDiscoveryMode)
{
    // The callbacks below refer to these local variables. TearDown puts fresh services in place
    // before another test can call them.
    std::vector<std::string> opened;
    std::atomic<bool> discoveredOnMain{false};
    const std::thread::id mainThread = std::this_thread::get_id();
    std::optional<std::string> answer;
    auto& services = EquipmentWizardServices::shared();
    services.openWebPage = [&](const QString& url, const QString& title, QWidget*) {
        EXPECT_EQ(title, "Wirlo Settings");
        opened.push_back(url.toStdString());
    };
    services.discoverWirloAddress = [&] {
        // The thread is only noted here, on whichever thread discovery runs, and checked at the
        // end on the main thread. The flag is atomic for that reason.
        if (std::this_thread::get_id() == mainThread) discoveredOnMain = true;
        return answer;
    };
    using Screen = app::EquipmentSettingsEditViewController;
    // Mode 1 uses the manual address as it stands. Mode 0 asks for discovery, and while answer is
    // empty it falls back to the automatic address, 10.0.0.1.
    Screen::showWirloSettingsWebPage_withAutomaticIPAddress_orManuaIPAddress_fromController(1, "10.0.0.1", "127.0.0.7",
                                                                                            list);
    Screen::showWirloSettingsWebPage_withAutomaticIPAddress_orManuaIPAddress_fromController(0, "10.0.0.1", "", list);
    ASSERT_TRUE(waitFor([&] { return opened.size() == 2; }));
    // Changed only after the second page has opened. By then the earlier discovery has finished
    // reading answer, so the two threads do not touch it at once.
    answer = "127.0.0.9";
    Screen::showWirloSettingsWebPage_withAutomaticIPAddress_orManuaIPAddress_fromController(0, "10.0.0.1", "", list);
    ASSERT_TRUE(waitFor([&] { return opened.size() == 3; }));
    EXPECT_EQ(opened, (std::vector<std::string>{"http://127.0.0.7/", "http://10.0.0.1/", "http://127.0.0.9/"}));
    EXPECT_FALSE(discoveredOnMain);
}

}  // namespace
