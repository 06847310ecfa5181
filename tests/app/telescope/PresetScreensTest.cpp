// The connection presets of the profile and the screens that list, make and edit them: lookups,
// order, removal and sharing in the profile; the preset list's modes, checkmarks, use/edit/delete
// with their disconnect and delete confirmations, and reordering; the options page's rows and
// what it stores; the imager page's Glimmera step and cancel; the connection page's TCP check
// against a scripted mount; the Wi-Fi device page's Alpaca and INDI checks against the scripted
// Alpaca server and a real indiserver, with cancelling. Everything on loopback. Pictures of every
// page, day and night vision, go to build/pictures/telescope-presets.
#include <AlpacaServerPeer.h>
#include <AppTheme.h>
#include <Client.h>
#include <EquipmentPresets.h>
#include <EquipmentSettings.h>
#include <EquipmentSettingsEditViewController.h>
#include <EquipmentSettingsListViewController.h>
#include <ImagerConfigurationViewController.h>
#include <IndiServerPeer.h>
#include <KVButton.h>
#include <KVLabel.h>
#include <KVNavigationController.h>
#include <KVRoundedButton.h>
#include <KVSwitch.h>
#include <KVTableView.h>
#include <KVTableViewCell.h>
#include <KVTableViewCellDelegate.h>
#include <KVTextField.h>
#include <LoopbackHTTPServer.h>
#include <LoopbackListener.h>
#include <LumisightExplorerSettingsViewController.h>
#include <NetworkDiscovery.h>
#include <NightVisionPicture.h>
#include <PresetCellDelegate.h>
#include <PresetListModel.h>
#include <QtTestApplication.h>
#include <RadioButtonTableViewCell.h>
#include <RunLoop.h>
#include <ScopeCommunicationViewController.h>
#include <ScopeOptionsViewController.h>
#include <ScriptedMount.h>
#include <SocketUtilities.h>
#include <SwitchedTableViewCell.h>
#include <TypedNumbers.h>
#include <User.h>
#include <UserDefaults.h>
#include <UserProfile.h>
#include <WiFiDeviceConfigurationViewController.h>

#include "CloudServer.h"
#include "MissingPeer.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QToolBar>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include <poll.h>
#include <unistd.h>

using app::EquipmentSettings;
using Preset = EquipmentSettings::Ptr;
namespace presets = app::presets;

namespace {

// A loopback port where nothing listens (listened on once, then closed).
uint16_t ClosedPort()
{
    uint16_t port = 0;
    close(ListenOnLoopback(&port));
    return port;
}

class PresetScreens : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A home of this test's own: the selections live in the user defaults.
        setenv("ZENITHARA_HOME", cloudtest::temporaryStore("home").c_str(), 1);
        appfixture::QtTestApplication();
        fnd::RunLoop::main().useVirtualClock();
        cloud::Client::Configuration c;
        c.server = "http://127.0.0.1:9/1/";  // nothing listens: the cloud is out of reach
        c.localDatastorePath = cloudtest::temporaryStore();
        cloud::Client::configure(c);
        // An account not yet known to the server, as on a first launch: presets need one.
        cloud::Client::shared().setCurrentUser(cloud::User::create());
        profile().setParseServerConnected(false);
        presets::EquipmentSettingsList(profile()).clear();
        presets::SetSelectedScopeSettings(app::UserProfile::userProfile(), nullptr);
        presets::SetSelectedCameraSettings(app::UserProfile::userProfile(), nullptr);
        kit::AppTheme::setAppTheme(kit::AppTheme::kDefault);

        hooks.profile = &profile();
        // The edit pages save into the profile the program hands the equipment screens.
        app::EquipmentWizardServices::shared().profile = &profile();
        hooks.telescopeOpen = [this] { return telescopeOpen; };
        hooks.disconnectScope = [this] {
            ++disconnects;
            telescopeOpen = false;
        };
        hooks.cameraConnected = [this] { return cameraConnected; };
        hooks.disconnectCamera = [this] { cameraConnected = false; };
        hooks.equipmentSettingsChanged = [this] { ++listChanges; };
        hooks.canSetTimeAndLocation = [](int32_t protocol) { return protocol == 1; };
        hooks.makeScopeConfigurationPage = [this](const Preset& p, bool creating) {
            wizardStarts.push_back({p, creating});
            return new QWidget;
        };
        hooks.makeScopeTypeAndMountPage = [this](const Preset& p, bool creating) {
            editors.push_back({p, creating});
            return new QWidget;
        };
        hooks.presentAlert = [this](const app::SessionAlert& a) { alerts.push_back(a); };
    }
    void TearDown() override { kit::AppTheme::setAppTheme(kit::AppTheme::kDefault); }

    static app::UserProfile& profile() { return app::UserProfile::userProfile(); }

    Preset add(const std::string& name, int32_t protocol, bool camera = false)
    {
        Preset p = EquipmentSettings::createDefaultEquipmentSettings();
        if (camera)
            p->initForGlimmera();
        else
            p->setDeviceProtocolType(protocol);
        p->setName(name);
        bool done = false;
        presets::AddEquipmentSettings(profile(), p, [&](bool, const fnd::Error*) { done = true; });
        EXPECT_TRUE(fnd::RunLoop::main().runUntil([&] { return done; }, 30));
        return p;
    }
    // Runs the named action of the last alert (it is taken off the record).
    void choose(const std::string& title)
    {
        ASSERT_FALSE(alerts.empty()) << "no alert to answer with " << title;
        const app::SessionAlert a = alerts.back();
        alerts.pop_back();
        for (const auto& action : a.actions) {
            if (action.title != title) continue;
            if (action.handler) action.handler();
            return;
        }
        FAIL() << "\"" << a.title << "\" has no action " << title;
    }
    // A row's accessory and icon as the list's model gives them to its delegate.
    static int accessory(const app::EquipmentSettingsListViewController& list, int row)
    {
        return list.model()->index(row).data(kit::KVTableViewCellDelegate::kAccessoryRole).toInt();
    }
    static QPixmap icon(const app::EquipmentSettingsListViewController& list, int row)
    {
        return list.model()->index(row).data(Qt::DecorationRole).value<QPixmap>();
    }
    std::vector<std::string> names(const app::EquipmentSettingsListViewController& list)
    {
        std::vector<std::string> out;
        for (const auto& p : list.filteredSettings()) out.push_back(p->titleString());
        return out;
    }
    // Waits for what the cloud client does: its retries wait on the main loop's (virtual) clock.
    static bool waitForCloud(const std::function<bool()>& done)
    {
        for (int i = 0; i < 3000 && !done(); ++i) {
            fnd::RunLoop::main().runFor(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return done();
    }
    // Waits (real time) for a page's check to end.
    static bool finished(app::PresetPage& page)
    {
        return fnd::RunLoop::main().runUntil([&] { return !page.checking(); }, 30);
    }
    // The list as the root of a navigation stack, shown.
    std::unique_ptr<kit::KVNavigationController> stackWith(app::EquipmentSettingsListViewController*& list,
                                                           bool camera = false)
    {
        list = new app::EquipmentSettingsListViewController(hooks);
        list->setCameraAndImagerSettings(camera);
        auto nav = std::make_unique<kit::KVNavigationController>(list);
        nav->resize(420, 640);
        nav->show();
        return nav;
    }

    app::PresetScreenHooks hooks;
    bool telescopeOpen = false, cameraConnected = false;
    int disconnects = 0, listChanges = 0;
    std::vector<app::SessionAlert> alerts;
    std::vector<std::pair<Preset, bool>> wizardStarts, editors;
};

// --- The profile's presets ---------------------------------------------------------------------

TEST_F(PresetScreens, LookupsFollowTheListOrderAndExactNames)
{
    Preset first = add("Backyard", 1);
    Preset camera = add("Glimmera", 0, true);
    Preset second = add("Backyard", 2);
    EXPECT_EQ(presets::EquipmentSettingsWithTitle(profile(), "Backyard"), first) << "the first of equal names";
    EXPECT_EQ(presets::EquipmentSettingsWithTitle(profile(), "backyard"), nullptr) << "letter case counts";
    EXPECT_TRUE(presets::EquipmentSettingsNameInUse(profile(), second.get()));
    EXPECT_FALSE(presets::EquipmentSettingsNameStrInUse(profile(), "Roof"));
    EXPECT_EQ(presets::FindEquipmentSettingsWithIdentifier(profile(), ""), nullptr);
    EXPECT_EQ(presets::FindEquipmentSettingsWithIdentifier(profile(), second->getUniqueId()), second)
        << "an unsaved preset is found by its local id";
    EXPECT_EQ(presets::FindEquipmentSettingsWithDeviceProtocolType(profile(), 0), nullptr);
    EXPECT_EQ(presets::FindEquipmentSettingsWithDeviceProtocolType(profile(), 2000), camera);
    EXPECT_EQ(presets::EquipmentSettingsAtIndex(profile(), 2), second);
    EXPECT_EQ(presets::EquipmentSettingsAtIndex(profile(), 3), nullptr);
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(presets::EquipmentSettingsAtIndex(profile(), i)->sortOrder(), i);
}

// Removing the selected camera preset clears that selection; the list is renumbered.
TEST_F(PresetScreens, RemovingTheSelectedCameraPresetClearsItsSelection)
{
    Preset scope = add("Scope", 1);
    Preset camera = add("Camera", 0, true);
    Preset last = add("Last", 1);
    presets::SetSelectedScopeSettings(app::UserProfile::userProfile(), scope);
    presets::SetSelectedCameraSettings(app::UserProfile::userProfile(), camera);
    bool done = false;
    presets::RemoveEquipmentSettings(profile(), camera, [&](bool, const fnd::Error*) { done = true; });
    ASSERT_TRUE(fnd::RunLoop::main().runUntil([&] { return done; }, 30));
    EXPECT_FALSE(fnd::UserDefaults::standard().stringForKey(presets::kSelectedCameraEquipmentSettingsIdKey));
    EXPECT_EQ(presets::SelectedScopeSettings(profile()), scope);
    EXPECT_EQ(last->sortOrder(), 1u);
}

// The selected presets resolve from the user defaults while the stored preset is usable, and
// otherwise from the list: the first telescope preset that is not the demonstration telescope
// (the last one when all are), never a camera preset; the first camera preset for the camera.
TEST_F(PresetScreens, SelectedPresetsResolveFromTheDefaultsOrTheList)
{
    constexpr int32_t kDemo = EquipmentSettings::kDemo;
    constexpr int kCamera = -1;  // a camera preset in the table
    struct Case {
        const char* what;
        std::vector<int32_t> protocols;
        int stored;  // index stored under the key; -1: none; -2: an identifier no preset carries
        bool storedDeleted;
        int scope;  // expected index, -1: none
    };
    const Case cases[] = {
        {"only demonstration telescopes: the last", {kDemo, kDemo, kDemo}, -1, false, 2},
        {"the first that is not the demonstration", {kDemo, 1, 2}, -1, false, 1},
        {"the first of them is a camera: none", {kDemo, kCamera, 2}, -1, false, -1},
        {"the stored one", {kDemo, 1, 2}, 2, false, 2},
        {"a stored camera preset is passed over", {kDemo, 1, kCamera}, 2, false, 1},
        {"a stored identifier no preset carries", {kDemo, 1, 2}, -2, false, 1},
        {"a stored preset that was deleted", {kDemo, 1, 2}, 2, true, 1},
        {"no presets", {}, -1, false, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        presets::EquipmentSettingsList(profile()).clear();
        std::vector<Preset> made;
        for (size_t i = 0; i < c.protocols.size(); ++i)
            made.push_back(add("P" + std::to_string(i), c.protocols[i] == kCamera ? 0 : c.protocols[i],
                               c.protocols[i] == kCamera));
        auto& defaults = fnd::UserDefaults::standard();
        defaults.removeObjectForKey(presets::kSelectedEquipmentSettingsIdKey);
        if (c.stored >= 0) defaults.setString(presets::kSelectedEquipmentSettingsIdKey, made[c.stored]->getUniqueId());
        if (c.stored == -2) defaults.setString(presets::kSelectedEquipmentSettingsIdKey, "gone");
        if (c.storedDeleted) made[c.stored]->setObject("deleted", true);
        const Preset expected = c.scope >= 0 ? made[c.scope] : nullptr;
        EXPECT_EQ(presets::SelectedScopeSettings(profile()), expected);
        // A preset taken from the list is stored as the selection.
        if (expected) {
            EXPECT_EQ(defaults.stringForKey(presets::kSelectedEquipmentSettingsIdKey), expected->getUniqueId());
        }
    }

    // The camera: the stored camera preset, else the first camera preset, which is then stored.
    presets::EquipmentSettingsList(profile()).clear();
    Preset scope = add("Scope", 1);
    Preset first = add("First Camera", 0, true);
    Preset second = add("Second Camera", 0, true);
    presets::SetSelectedCameraSettings(app::UserProfile::userProfile(), nullptr);
    EXPECT_EQ(presets::SelectedCameraSettings(profile()), first);
    EXPECT_EQ(fnd::UserDefaults::standard().stringForKey(presets::kSelectedCameraEquipmentSettingsIdKey),
              first->getUniqueId());
    presets::SetSelectedCameraSettings(app::UserProfile::userProfile(), second);
    EXPECT_EQ(presets::SelectedCameraSettings(profile()), second);
    // The camera setter stores any preset, but only a camera preset is the camera selection.
    presets::SetSelectedCameraSettings(app::UserProfile::userProfile(), scope);
    EXPECT_EQ(presets::SelectedCameraSettings(profile()), first);
    // The telescope setter refuses a camera preset and keeps what was selected.
    ASSERT_TRUE(presets::SetSelectedScopeSettings(app::UserProfile::userProfile(), scope));
    EXPECT_FALSE(presets::SetSelectedScopeSettings(app::UserProfile::userProfile(), second));
    EXPECT_EQ(presets::SelectedScopeSettings(profile()), scope);
    // A deleted preset is stored as none.
    Preset gone = add("Gone", 2);
    gone->setObject("deleted", true);
    presets::SetSelectedScopeSettings(app::UserProfile::userProfile(), gone);
    EXPECT_FALSE(fnd::UserDefaults::standard().stringForKey(presets::kSelectedEquipmentSettingsIdKey));

    // The preset list marks the resolved presets when nothing was chosen yet.
    presets::SetSelectedScopeSettings(app::UserProfile::userProfile(), nullptr);
    presets::SetSelectedCameraSettings(app::UserProfile::userProfile(), nullptr);
    app::EquipmentSettingsListViewController list(hooks);
    EXPECT_EQ(accessory(list, 0), kit::KVTableViewCell::kCheckmark);
    list.setCameraAndImagerSettings(true);
    EXPECT_EQ(names(list), (std::vector<std::string>{"First Camera", "Second Camera"}));
    EXPECT_EQ(accessory(list, 0), kit::KVTableViewCell::kCheckmark);
    EXPECT_EQ(accessory(list, 1), kit::KVTableViewCell::kAccessoryNone);
}

// A share whose server call fails takes back the public read it granted; a preset that was
// already public stays public.
TEST_F(PresetScreens, FailedShareUndoesThePublicRead)
{
    Preset p = add("Shared", 1);
    std::optional<std::string> link = "unset";
    bool done = false;
    presets::ShareEquipmentSettings(profile(), p, "example.org", [&](const auto& l, const fnd::Error*) {
        link = l;
        done = true;
    });
    ASSERT_TRUE(waitForCloud([&] { return done; }));
    EXPECT_FALSE(link);
    EXPECT_FALSE(presets::IsPubliclyReadable(*p));

    p->setObject("ACL", {{"*", {{"read", true}}}});
    done = false;
    presets::ShareEquipmentSettings(profile(), p, "example.org", [&](const auto&, const fnd::Error*) { done = true; });
    ASSERT_TRUE(waitForCloud([&] { return done; }));
    EXPECT_TRUE(presets::IsPubliclyReadable(*p));
}

// A port kept as a signed 16-bit number (a discovered device's) still reaches its port; numbers
// no port has reach none.
TEST(TypedNumbers, LinkPorts)
{
    EXPECT_EQ(app::LinkPortOf(7624), 7624);
    EXPECT_EQ(app::LinkPortOf(static_cast<int16_t>(uint16_t{40000})), 40000);
    EXPECT_EQ(app::LinkPortOf(65535), 65535);
    for (int32_t none : {0, 65536, 70000, -40000}) EXPECT_FALSE(app::LinkPortOf(none)) << none;
}

TEST(TypedNumbers, StoredNumbersBeyondTheIntegersReadAsZero)
{
    // A preset from the cloud may hold any number where an integer belongs.
    const auto preset = app::EquipmentSettings::createDefaultEquipmentSettings();
    for (const auto& [stored, read] : {std::pair{1e20, 0}, {-1e20, 0}, {3e9, 0}, {2.7, 2}, {-2.7, -2}}) {
        preset->setObject("deviceProtocolType", stored);
        EXPECT_EQ(preset->deviceProtocolType(), read) << stored;
    }
}

TEST(TypedNumbers, LeadingNumberOrZero)
{
    struct Row {
        const char* text;
        int32_t integer;
        double real;
    };
    for (const Row& r : {Row{"70000", 70000, 70000}, Row{"abc", 0, 0}, Row{" 12ab", 12, 12}, Row{"-4096", -4096, -4096},
                         Row{"2.5", 2, 2.5}, Row{"", 0, 0}, Row{"99999999999", INT32_MAX, 99999999999.0}}) {
        SCOPED_TRACE(r.text);
        EXPECT_EQ(app::IntegerValueOfText(r.text), r.integer);
        EXPECT_DOUBLE_EQ(app::DoubleValueOfText(r.text), r.real);
    }
}

// --- The preset list ---------------------------------------------------------------------------

TEST_F(PresetScreens, ListShowsItsModeAndMarksThePresetInUse)
{
    Preset a = add("Alpha", 1);
    Preset camera = add("Glimmera One", 0, true);
    Preset b = add("Beta", 2);
    presets::SetSelectedScopeSettings(app::UserProfile::userProfile(), b);
    presets::SetSelectedCameraSettings(app::UserProfile::userProfile(), camera);
    app::EquipmentSettingsListViewController list(hooks);
    EXPECT_EQ(names(list), (std::vector<std::string>{"Alpha", "Beta"}));
    EXPECT_EQ(accessory(list, 0), kit::KVTableViewCell::kAccessoryNone);
    EXPECT_EQ(accessory(list, 1), kit::KVTableViewCell::kCheckmark);
    // Each row shows its kind's picture at 32 points.
    EXPECT_EQ(icon(list, 0).size(), QSize(32, 32));
    list.setCameraAndImagerSettings(true);
    EXPECT_EQ(names(list), (std::vector<std::string>{"Glimmera One"}));
    EXPECT_EQ(accessory(list, 0), kit::KVTableViewCell::kCheckmark);
    EXPECT_EQ(icon(list, 0).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied),
              app::EquipmentSettingsEditViewController::equipmentSettings_imageWithSize(camera.get(), 32)
                  .convertToFormat(QImage::Format_ARGB32_Premultiplied));

    // The sheet: the adapter's web page only for an adapter preset.
    list.tappedRowWithSettings(camera);
    ASSERT_EQ(alerts.size(), 1u);
    std::vector<std::string> titles;
    for (const auto& action : alerts[0].actions) titles.push_back(action.title);
    EXPECT_EQ(titles, (std::vector<std::string>{"Cancel", "Use This Preset", "Edit", "Delete"}));
    Preset adapter = EquipmentSettings::createDefaultEquipmentSettings();
    adapter->initForWirlo();
    list.tappedRowWithSettings(adapter);
    EXPECT_EQ(alerts.back().actions[3].title, "Open Settings Web Page");
}

// The list opened in a window of its own (as the menu opens it): Done closes that window.
TEST_F(PresetScreens, DoneClosesTheListsOwnWindow)
{
    app::EquipmentSettingsListViewController* list = nullptr;
    auto stack = stackWith(list);
    ASSERT_TRUE(stack->isVisible());
    list->viewWillAppear();
    QAction* done = nullptr;
    for (QAction* action : stack->navigationBar()->actions())
        if (action->text() == "Done") done = action;
    ASSERT_NE(done, nullptr);
    done->trigger();
    EXPECT_FALSE(stack->isVisible());
}

// Switching and editing while the telescope is open ask to disconnect first (editing even for a
// preset not in use); the preset in use is switched to without a word; Cancel changes nothing.
TEST_F(PresetScreens, UseAndEditAskToDisconnectAnOpenTelescope)
{
    Preset a = add("Alpha", 1);
    Preset b = add("Beta", 2);
    presets::SetSelectedScopeSettings(app::UserProfile::userProfile(), a);
    app::EquipmentSettingsListViewController list(hooks);
    telescopeOpen = true;

    list.useSettings(a);
    EXPECT_TRUE(alerts.empty()) << "the preset in use: nothing happens";

    list.useSettings(b);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].title, "Disconnect the Telescope?");
    EXPECT_EQ(alerts[0].message, "The telescope must disconnect before switching presets.");
    choose("Cancel");
    EXPECT_EQ(presets::SelectedScopeSettings(profile()), a);
    EXPECT_EQ(disconnects, 0);
    list.useSettings(b);
    choose("Disconnect");
    EXPECT_EQ(disconnects, 1);
    EXPECT_EQ(presets::SelectedScopeSettings(profile()), b);
    EXPECT_EQ(accessory(list, 1), kit::KVTableViewCell::kCheckmark);

    telescopeOpen = true;
    list.editSettingsAfterDisconnecting(a);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].message, "The telescope must disconnect before editing a preset.");
    choose("Disconnect");
    ASSERT_EQ(editors.size(), 1u);
    EXPECT_EQ(editors[0].first, a);
    EXPECT_FALSE(editors[0].second);
    EXPECT_TRUE(a->editing());
}

// A phone-dock preset opens its own page from "Edit", without the editing mark: the dock
// telescope's model typed there names the preset, and "Save Preset" saves it and returns to the
// list.
TEST_F(PresetScreens, PhoneDockPresetIsEditedOnItsOwnPage)
{
    Preset dock = add("Dock", 93);
    dock->initForLumisightExplorer();
    dock->setName("Dock");
    app::EquipmentSettingsListViewController* list = nullptr;
    auto nav = stackWith(list);
    list->editSettingsAfterDisconnecting(dock);
    auto* page = dynamic_cast<app::LumisightExplorerSettingsViewController*>(nav->topViewController());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->equipmentSettings(), dock);
    EXPECT_FALSE(dock->editing());
    EXPECT_EQ(page->scopeModelField()->text(), "Dock");

    page->scopeModelField()->setText("Explorer 80");
    page->checkNowButton()->click();
    ASSERT_TRUE(fnd::RunLoop::main().runUntil([&] { return nav->topViewController() == list; }, 30));
    EXPECT_EQ(dock->name(), "Explorer 80");
    EXPECT_EQ(presets::EquipmentSettingsWithTitle(profile(), "Explorer 80"), dock);
    EXPECT_EQ(listChanges, 1) << "the chart screen re-resolves its selection";
    EXPECT_TRUE(alerts.empty());
}

// Camera mode: switching away from a connected camera, and editing the camera preset in use,
// disconnect the camera first; editing drops the application's camera connection.
TEST_F(PresetScreens, CameraModeDisconnectsTheCameraFirst)
{
    Preset a = add("Cam A", 0, true);
    Preset b = add("Cam B", 0, true);
    presets::SetSelectedCameraSettings(app::UserProfile::userProfile(), a);
    int drops = 0;
    hooks.dropCameraConnection = [&] { ++drops; };
    app::EquipmentSettingsListViewController list(hooks);
    list.setCameraAndImagerSettings(true);
    cameraConnected = true;
    list.useSettings(b);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].title, "Disconnect Camera?");
    EXPECT_EQ(alerts[0].message, "The camera must disconnect before switching presets.");
    choose("Disconnect");
    EXPECT_FALSE(cameraConnected);
    EXPECT_EQ(presets::SelectedCameraSettings(profile()), b);
    EXPECT_EQ(accessory(list, 1), kit::KVTableViewCell::kCheckmark);

    cameraConnected = true;
    list.editSettingsAfterDisconnecting(b);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].message, "The camera must disconnect before editing its preset.");
    choose("Disconnect");
    EXPECT_EQ(drops, 1);
    EXPECT_TRUE(b->editing()) << "the Wi-Fi device page edits it";
}

// Every delete is confirmed and rebuilds the list; the preset in use is disconnected first, and
// its selection goes with it.
TEST_F(PresetScreens, DeleteConfirmsDisconnectsFirstAndRefreshesTheList)
{
    Preset a = add("Alpha", 1);
    Preset b = add("Beta", 2);
    presets::SetSelectedScopeSettings(app::UserProfile::userProfile(), a);
    app::EquipmentSettingsListViewController list(hooks);

    list.deleteSettingsAfterConfirming(b);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].title, "Delete Beta?");
    choose("Cancel");
    EXPECT_EQ(list.filteredSettings().size(), 2u);
    list.deleteSettingsAfterConfirming(b);
    choose("Delete");
    ASSERT_TRUE(fnd::RunLoop::main().runUntil([&] { return list.filteredSettings().size() == 1; }, 30));
    EXPECT_EQ(listChanges, 1);

    telescopeOpen = true;
    list.deleteSettingsAfterConfirming(a);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].message, "The telescope must disconnect before deleting the current preset.");
    choose("Disconnect");
    EXPECT_EQ(disconnects, 1);
    ASSERT_TRUE(fnd::RunLoop::main().runUntil([&] { return list.filteredSettings().empty(); }, 30));
    EXPECT_EQ(presets::SelectedScopeSettings(profile()), nullptr);
    EXPECT_FALSE(fnd::UserDefaults::standard().stringForKey(presets::kSelectedEquipmentSettingsIdKey));
}

// Moving the second telescope row above the first swaps those two and leaves the camera presets
// in their order; the profile's numbers follow.
TEST_F(PresetScreens, ReorderMovesOnlyTheShownPresets)
{
    add("Cam A", 0, true);
    Preset t1 = add("Scope 1", 1);
    add("Cam B", 0, true);
    Preset t2 = add("Scope 2", 2);
    app::EquipmentSettingsListViewController list(hooks);
    list.setEditing(true);
    EXPECT_EQ(list.editButton()->text(), "End Edit");
    EXPECT_FALSE(list.createConfigurationButton()->isEnabled());
    ASSERT_TRUE(list.moveRow(1, 0));
    EXPECT_EQ(names(list), (std::vector<std::string>{"Scope 2", "Scope 1"}));
    std::vector<std::string> all;
    for (const auto& r : presets::EquipmentSettingsList(profile()))
        all.push_back(std::static_pointer_cast<EquipmentSettings>(r)->titleString());
    EXPECT_EQ(all, (std::vector<std::string>{"Cam A", "Scope 2", "Scope 1", "Cam B"}));
    EXPECT_EQ(t2->sortOrder(), 1u);
    EXPECT_EQ(t1->sortOrder(), 2u);
    EXPECT_FALSE(list.moveRow(0, 5));
}

// The list is a model painted by a delegate: Qt's model checks hold while it fills, changes mode,
// marks, edits, moves and deletes; the rows make no widgets (the button's row is drawn too); the
// editing controls are the delegate's, hit in the row, and a press on one never picks the row,
// while a press elsewhere in the row opens the preset's sheet; a control that cannot act (the
// first row's "▲") does nothing.
// The row widgets a table holds (those the view let go of are deleted first).
int rowWidgets(kit::KVTableView& table)
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    int count = 0;
    // The kit's cells have no meta-object of their own: every widget is looked at.
    for (QWidget* widget : table.viewport()->findChildren<QWidget*>())
        count += dynamic_cast<kit::KVTableViewCell*>(widget) && widget->isVisibleTo(&table);
    return count;
}

TEST_F(PresetScreens, ListIsAModelWithDrawnRowsAndControls)
{
    add("Scope 1", 1);
    Preset s2 = add("Scope 2", 2);
    Preset s3 = add("Scope 3", 3);
    add("Cam A", 0, true);
    app::EquipmentSettingsListViewController* list = nullptr;
    auto stack = stackWith(list);
    QAbstractItemModelTester tester(list->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    kit::KVTableView* table = list->tableView();
    ASSERT_EQ(table->model(), list->model());
    EXPECT_EQ(list->model()->rowCount(), 4) << "three presets and the button's row";
    EXPECT_FALSE(list->model()->flags(list->model()->index(3)) & Qt::ItemIsSelectable);
    EXPECT_EQ(rowWidgets(*table), 0);

    list->setCameraAndImagerSettings(true);
    EXPECT_EQ(list->model()->rowCount(), 2);
    list->setCameraAndImagerSettings(false);
    presets::SetSelectedScopeSettings(app::UserProfile::userProfile(), s3);
    list->useSettings(s2);
    EXPECT_EQ(accessory(*list, 1), kit::KVTableViewCell::kCheckmark);
    EXPECT_EQ(accessory(*list, 2), kit::KVTableViewCell::kAccessoryNone);

    list->setEditing(true);
    QApplication::processEvents();
    const auto press = [&](int row, app::PresetCellDelegate::Control control) {
        const QRect rect = table->visualRect(list->model()->index(row));
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                          list->rowDelegate()->controlRect(rect, control).center());
        QApplication::processEvents();
    };
    press(0, app::PresetCellDelegate::kMoveUp);
    EXPECT_EQ(names(*list), (std::vector<std::string>{"Scope 1", "Scope 2", "Scope 3"}));
    press(0, app::PresetCellDelegate::kMoveDown);
    EXPECT_EQ(names(*list), (std::vector<std::string>{"Scope 2", "Scope 1", "Scope 3"}));
    EXPECT_TRUE(alerts.empty()) << "a control's press is not a pick of its row";
    press(2, app::PresetCellDelegate::kDelete);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].title, "Delete Scope 3?");
    choose("Delete");
    ASSERT_TRUE(fnd::RunLoop::main().runUntil([&] { return list->filteredSettings().size() == 2; }, 30));
    EXPECT_EQ(list->model()->rowCount(), 3);

    list->setEditing(false);
    QApplication::processEvents();
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                      table->visualRect(list->model()->index(1)).topLeft() + QPoint(40, 10));
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].title, "Scope 1");
    EXPECT_EQ(rowWidgets(*table), 0) << "still no widget in a row";
}

// "Add Device" starts the telescope wizard through the program's hook, and the camera wizard on
// the imager page; cancelling that drops the new preset and comes back to the list.
TEST_F(PresetScreens, AddDeviceStartsTheWizardOfTheMode)
{
    app::EquipmentSettingsListViewController* list = nullptr;
    auto nav = stackWith(list);
    list->createButtonTapped();
    ASSERT_EQ(wizardStarts.size(), 1u);
    EXPECT_TRUE(wizardStarts[0].second);
    EXPECT_TRUE(wizardStarts[0].first->editing());
    nav->popViewController();

    list->setCameraAndImagerSettings(true);
    list->createButtonTapped();
    auto* imager = dynamic_cast<app::ImagerConfigurationViewController*>(nav->topViewController());
    ASSERT_NE(imager, nullptr);
    const Preset created = imager->equipmentSettings();
    imager->cancelButtonTapped();
    EXPECT_EQ(nav->topViewController(), list);
    EXPECT_FALSE(created->editing());
    EXPECT_TRUE(list->filteredSettings().empty());
}

// --- The wizard pages --------------------------------------------------------------------------

// Glimmera: the Wi-Fi device page at step 2 of 3 with the camera preset; its options page has no
// time-and-location row; "Save Preset" adds it and returns to the list, which shows it.
TEST_F(PresetScreens, CameraWizardEndsWithTheSavedPresetInTheList)
{
    app::EquipmentSettingsListViewController* list = nullptr;
    auto nav = stackWith(list, true);
    list->createButtonTapped();
    auto* imager = dynamic_cast<app::ImagerConfigurationViewController*>(nav->topViewController());
    ASSERT_NE(imager, nullptr);
    imager->didSelectGlimmera();
    auto* wifi = dynamic_cast<app::WiFiDeviceConfigurationViewController*>(nav->topViewController());
    ASSERT_NE(wifi, nullptr);
    EXPECT_EQ(wifi->windowTitle(), "Step 2 of 3");
    EXPECT_EQ(wifi->equipmentSettings()->deviceProtocolType(), 2000);
    EXPECT_EQ(wifi->equipmentSettings()->name(), "Glimmera");
    EXPECT_EQ(wifi->deviceTitle(), "Glimmera Connection");
    EXPECT_FALSE(wifi->rowShown(wifi->manualPortNumberCell())) << "the camera has no port row";
    EXPECT_TRUE(wifi->rowShown(wifi->settingsWebPageCell()));
    ASSERT_TRUE(wifi->toolbarNextButton());
    EXPECT_TRUE(wifi->toolbarNextButton()->isEnabled()) << "a camera preset goes on without a check";
    wifi->nextButtonTapped();
    auto* options = dynamic_cast<app::ScopeOptionsViewController*>(nav->topViewController());
    ASSERT_NE(options, nullptr);
    EXPECT_EQ(options->windowTitle(), "Step 3 of 3");
    EXPECT_FALSE(options->hasSendTimeLocationRow());
    EXPECT_EQ(options->deviceTitleLabel()->text(), "Imager Options");
    options->presetsNameField()->setText("Roof Camera");
    options->saveClicked();
    ASSERT_TRUE(fnd::RunLoop::main().runUntil([&] { return nav->topViewController() == list; }, 30));
    EXPECT_TRUE(alerts.empty());
    EXPECT_EQ(names(*list), (std::vector<std::string>{"Roof Camera"}));
}

TEST_F(PresetScreens, OptionsPageRowsAndWhatItStores)
{
    Preset p = EquipmentSettings::createDefaultEquipmentSettings();
    p->setDeviceProtocolType(80);
    p->setScopeSendTimeAndLocation(false);
    p->setScopeRAEncoderTicksPerRev(-4096);
    p->setScopeDecEncoderTicksPerRev(4096);
    p->setScopeReadoutRate(42);
    p->setScopeTimeoutSecs(2.5);
    auto page = std::make_unique<app::ScopeOptionsViewController>(p, hooks);
    EXPECT_EQ(page->timeoutSecsField()->text(), "2.50") << "two decimals before the first showing";
    page->viewWillAppear();
    EXPECT_TRUE(page->isEncoder());
    EXPECT_EQ(page->raAzmTextField()->text(), "-4096");
    EXPECT_EQ(page->decAltTextField()->text(), "+4096");
    EXPECT_FALSE(page->sendTimeLocationCell()->enabled()) << "SiTech always sends date, time and place";
    EXPECT_TRUE(page->sendTimeLocationCell()->checked());
    EXPECT_EQ(page->readoutRateStr(), "");
    page->showReadoutRates();
    ASSERT_NE(page->readoutRateVC(), nullptr);
    EXPECT_EQ(page->readoutRateVC()->selectedIndexPath(), 0);
    page->itemPicked_fromTable(1, page->readoutRateVC()->tableView());
    EXPECT_EQ(p->scopeReadoutRate(), 2);

    page->queryEncodersSwitch()->setOn(true);
    EXPECT_TRUE(p->scopeQueryEncoderTicks());
    EXPECT_FALSE(page->raAzmTextField()->isEnabled());
    page->queryEncodersSwitch()->setOn(false);
    EXPECT_TRUE(page->decAltTextField()->isEnabled());
    EXPECT_EQ(page->decAltTextField()->text(), "+4096");

    page->timeoutSecsField()->setText("0");
    page->presetsNameField()->setText("");
    page->viewWillDisappear();
    EXPECT_DOUBLE_EQ(p->scopeTimeoutSecs(), 3.0);
    EXPECT_FALSE(p->scopeSendTimeAndLocation()) << "a disabled row leaves the stored flag";
    EXPECT_EQ(p->name(), "");
    page->viewWillAppear();
    EXPECT_EQ(page->timeoutSecsField()->text(), "3.0");

    // A protocol that cannot set time and location: the row is off and disabled.
    Preset other = EquipmentSettings::createDefaultEquipmentSettings();
    other->setDeviceProtocolType(22);
    other->setScopeSendTimeAndLocation(true);
    app::ScopeOptionsViewController page2(other, hooks);
    page2.viewWillAppear();
    EXPECT_FALSE(page2.sendTimeLocationCell()->enabled());
    EXPECT_FALSE(page2.sendTimeLocationCell()->checked());
    page2.viewWillDisappear();
    EXPECT_TRUE(other->scopeSendTimeAndLocation());
}

// The TCP check of the connection page runs off the main thread: against a scripted mount it
// verifies, against a closed port it shows the session's message; while it runs the back action
// is hidden. Typed ports are stored as typed.
TEST_F(PresetScreens, ConnectionPageChecksTcpOffTheMainThread)
{
    ScriptedMount mount([](const std::string&) { return MountAnswer{}; });
    Preset p = EquipmentSettings::createDefaultEquipmentSettings();
    p->initForOther();
    p->setDeviceProtocolType(1);
    p->setDeviceCommIPAddress("127.0.0.1");
    p->setDeviceCommPortNum(mount.port());
    app::EquipmentSettingsListViewController* list = nullptr;
    auto nav = stackWith(list);
    auto* page = new app::ScopeCommunicationViewController(p, hooks);
    page->setCreatingNewSettings(true);
    page->setWizardStepNumber(3);
    nav->pushViewController(page);
    EXPECT_EQ(page->windowTitle(), "Step 3");
    EXPECT_EQ(page->deviceTitleLabel()->text(), "Network Connection");
    EXPECT_TRUE(page->showsCommunicationSettings());

    page->checkConnectionTapped();
    EXPECT_TRUE(page->checking());
    EXPECT_FALSE(nav->backAction()->isVisible());
    EXPECT_EQ(page->descriptiveTextLabel()->text(), "Checking network connection to scope…");
    ASSERT_TRUE(finished(*page));
    EXPECT_EQ(page->descriptiveTextLabel()->text(), "Connection verified.");
    EXPECT_TRUE(nav->backAction()->isVisible());

    const uint16_t closed = ClosedPort();
    page->portNumField()->setText(QString::number(closed));
    page->checkConnectionTapped();
    ASSERT_TRUE(finished(*page));
    EXPECT_EQ(page->descriptiveTextLabel()->text().toStdString(),
              app::TelescopeSession::getErrorMessageForConnectionError(-10, "", p.get()));

    for (auto [typed, stored] : {std::pair{"70000", 70000}, std::pair{"port", 0}}) {
        page->portNumField()->setText(typed);
        page->textFieldDidEndEditing(page->portNumField());
        EXPECT_EQ(p->deviceCommPortNum(), stored);
    }
    page->nextButtonTapped();
    auto* options = dynamic_cast<app::ScopeOptionsViewController*>(nav->topViewController());
    ASSERT_NE(options, nullptr);
    EXPECT_EQ(options->wizardStepNumber(), 4u);
    EXPECT_EQ(options->wizardStepNumberMax(), 0u);

    Preset link = EquipmentSettings::createDefaultEquipmentSettings();
    link->setDeviceProtocolType(90);
    app::ScopeCommunicationViewController synScan(link, hooks);
    EXPECT_FALSE(synScan.showsCommunicationSettings());
}

// The Alpaca check against the scripted server: found by address and port, the first telescope
// chosen with the mount type the server reports; Next opens for a new preset only after that.
// Automatic discovery on loopback finds the same server.
TEST_F(PresetScreens, AlpacaPageFindsTheServerByAddressAndByDiscovery)
{
    AlpacaServerPeer server("127.0.0.2");
    Preset p = EquipmentSettings::createDefaultEquipmentSettings();
    p->initForAlpaca();
    p->setDeviceAutoDetectType(1);
    p->setDeviceCommIPAddress("127.0.0.2");
    p->setDeviceCommPortNum(server.port);
    app::WiFiDeviceConfigurationViewController page(p, hooks);
    page.setCreatingNewSettings(true);
    page.resize(420, 640);
    page.show();  // appears: the mode and texts of the preset
    EXPECT_EQ(page.checkNowButtonTitle(), "Check IP and Port For Devices");
    ASSERT_TRUE(page.toolbarNextButton());
    EXPECT_FALSE(page.toolbarNextButton()->isEnabled());
    page.checkConnectionTapped();
    EXPECT_EQ(page.descriptiveTextLabel()->text(), "Searching for ASCOM Alpaca server…");
    ASSERT_TRUE(finished(page));
    EXPECT_EQ(page.descriptiveTextLabel()->text(),
              "Found ASCOM Alpaca server. Choose a device below, then tap Next to continue…");
    ASSERT_FALSE(page.alpacaINDIDevices().empty());
    EXPECT_TRUE(page.successfullyConnected());
    EXPECT_TRUE(page.toolbarNextButton()->isEnabled());
    EXPECT_EQ(p->deviceUUIDAlpacaINDI(), page.alpacaINDIDevices()[0].uniqueId);
    EXPECT_EQ(p->scopeMountType(), 2) << "the server's German equatorial alignment mode";
    EXPECT_TRUE(page.deviceCell(0)->checked());
    EXPECT_TRUE(page.rowShown(page.deviceCell(0)));
    EXPECT_FALSE(page.rowShown(page.deviceCell(1)));
    // The page with its found telescope (tables take the theme's colours when made: the night
    // picture of the pages is taken by PicturesDayAndNight).
    std::filesystem::create_directories(ZENITHARA_BINARY_DIR "/pictures/telescope-presets");
    EXPECT_TRUE(page.grab().save(ZENITHARA_BINARY_DIR "/pictures/telescope-presets/wifi-alpaca-found-day.png"));
    page.selectModeRow(0);
    EXPECT_EQ(p->deviceAutoDetectType(), 0);
    EXPECT_TRUE(page.ipField()->text().isEmpty());
    GetDiscoverySettings().interfaceAddresses = [] { return std::vector<std::string>{"127.0.0.1"}; };
    GetDiscoverySettings().alpacaPort = server.discoveryPort;
    GetBroadcastSettings().address = "127.0.0.2";
    GetBroadcastSettings().interfaceName.clear();
    page.checkConnectionTapped();
    ASSERT_TRUE(finished(page));
    GetDiscoverySettings() = DiscoverySettings{};
    GetBroadcastSettings() = BroadcastSettings{};
    EXPECT_TRUE(page.successfullyConnected());
    EXPECT_EQ(page.alpacaINDIDevices().size(), 1u);
}

// A check can be cancelled, and one that takes too long ends by itself: the slow server's answer
// is dropped when it comes.
TEST_F(PresetScreens, CancelledCheckDropsItsOutcome)
{
    AlpacaServerPeer server("127.0.0.2");
    server.delayMs = 1500;
    Preset p = EquipmentSettings::createDefaultEquipmentSettings();
    p->initForAlpaca();
    p->setDeviceAutoDetectType(1);
    p->setDeviceCommIPAddress("127.0.0.2");
    p->setDeviceCommPortNum(server.port);
    app::WiFiDeviceConfigurationViewController page(p, hooks);
    page.viewWillAppear();
    page.checkConnectionTapped();
    EXPECT_EQ(page.checkNowButton()->text(), "Cancel");
    page.checkNowButton()->click();
    EXPECT_FALSE(page.checking());
    EXPECT_EQ(page.descriptiveTextLabel()->text(), "Cancelled.");
    fnd::RunLoop::main().runUntil([] { return false; }, 4);
    EXPECT_EQ(page.descriptiveTextLabel()->text(), "Cancelled.");
    EXPECT_TRUE(page.alpacaINDIDevices().empty());

    // A check that outlasts the page's time-out (on the main loop's clock) ends as timed out.
    page.setCheckTimeout(0.3);
    page.checkConnectionTapped();
    fnd::RunLoop::main().runFor(0.5);
    EXPECT_FALSE(page.checking());
    EXPECT_EQ(page.descriptiveTextLabel()->text(),
              "No answer in time. Check that the device is on and reachable, then try again.");
    EXPECT_FALSE(page.successfullyConnected());
}

// The INDI check against a real indiserver: the simulator telescope is found and chosen (mount
// type 5); a port where nothing listens says so. The INDI page lists only address and port.
TEST_F(PresetScreens, IndiPageFindsTheSimulator)
{
    IndiServerPeer server;
    if (!server.running) SKIP_MISSING_PEER() << "indiserver is not installed";
    Preset p = EquipmentSettings::createDefaultEquipmentSettings();
    p->initForINDI();
    p->setDeviceAutoDetectType(2);  // the check uses address and port in any mode
    p->setDeviceCommIPAddress("127.0.0.1");
    p->setDeviceCommPortNum(ClosedPort());
    app::WiFiDeviceConfigurationViewController page(p, hooks);
    page.setCreatingNewSettings(true);
    page.viewWillAppear();
    EXPECT_FALSE(page.rowShown(page.autoDetectRadioCell()));
    EXPECT_TRUE(page.rowShown(page.manualPortNumberCell()));
    page.checkConnectionTapped();
    ASSERT_TRUE(finished(page));
    EXPECT_EQ(page.descriptiveTextLabel()->text(),
              "Could not connect to INDI server. Please check your IP address and port number.");
    EXPECT_FALSE(page.toolbarNextButton()->isEnabled());

    p->setDeviceCommPortNum(server.port);
    page.checkConnectionTapped();
    ASSERT_TRUE(finished(page));
    EXPECT_EQ(page.descriptiveTextLabel()->text(),
              "Found INDI server. Choose a device below, then tap Next to continue…");
    EXPECT_EQ(p->deviceNameAlpacaINDI(), IndiServerPeer::kSimulator);
    EXPECT_EQ(p->scopeMountType(), 5);
    EXPECT_TRUE(page.toolbarNextButton()->isEnabled());
}

// A camera's page validates the stored address by an HTTP request (any answer counts) and its
// automatic search finds no camera (no camera kind of the program answers a scan).
TEST_F(PresetScreens, CameraPageValidatesByAnHttpAnswer)
{
    appfixture::LoopbackServer http;
    http.serve(404, "");
    const int port = http.port;
    // A port that takes connections and closes them unanswered: open to a TCP test, no HTTP.
    uint16_t mutePort = 0;
    const int mute = ListenOnLoopback(&mutePort);
    std::atomic<bool> stop{false};
    std::thread closer([&] {
        while (!stop) {
            pollfd waiting{mute, POLLIN, 0};
            if (poll(&waiting, 1, 20) > 0) close(accept(mute, nullptr, nullptr));
        }
    });

    Preset p = EquipmentSettings::createDefaultEquipmentSettings();
    p->initForGlimmera();
    p->setDeviceAutoDetectType(1);
    p->setDeviceCommIPAddress("127.0.0.1");
    const struct {
        int port;
        const char* text;
        bool connected;
    } cases[] = {{port, "Validated connection.", true},
                 {ClosedPort(),
                  "Zenithara 7 can't connect to Camera.  Make sure you've joined its Wi-Fi network, and entered its "
                  "IP address correctly.",
                  false},
                 {mutePort,
                  "Zenithara 7 can't connect to Camera.  Make sure you've joined its Wi-Fi network, and entered its "
                  "IP address correctly.",
                  false}};
    app::WiFiDeviceConfigurationViewController page(p, hooks);
    page.setCreatingNewSettings(true);
    page.viewWillAppear();
    for (const auto& c : cases) {
        page.portField()->setText(QString::number(c.port));
        page.checkConnectionTapped();
        ASSERT_TRUE(finished(page));
        EXPECT_EQ(page.descriptiveTextLabel()->text().toStdString(), c.text);
        EXPECT_EQ(page.successfullyConnected(), c.connected);
    }
    stop = true;
    closer.join();
    close(mute);
}

// An INDI preset edited from the list end to end: the Wi-Fi device page finds the simulator on
// the real server, the options page saves the new name, and the list shows it.
TEST_F(PresetScreens, IndiPresetEditedFromTheListEndToEnd)
{
    IndiServerPeer server;
    if (!server.running) SKIP_MISSING_PEER() << "indiserver is not installed";
    Preset p = add("Old Server", 0);
    p->initForINDI();
    p->setDeviceCommIPAddress("127.0.0.1");
    p->setDeviceAutoDetectType(1);
    app::EquipmentSettingsListViewController* list = nullptr;
    auto nav = stackWith(list);
    list->editSettingsAfterDisconnecting(p);
    auto* wifi = dynamic_cast<app::WiFiDeviceConfigurationViewController*>(nav->topViewController());
    ASSERT_NE(wifi, nullptr);
    EXPECT_TRUE(p->editing());
    EXPECT_FALSE(wifi->creatingNewSettings());
    wifi->portField()->setText(QString::number(server.port));
    wifi->checkConnectionTapped();
    ASSERT_TRUE(finished(*wifi));
    ASSERT_TRUE(wifi->successfullyConnected()) << wifi->descriptiveTextLabel()->text().toStdString();
    EXPECT_EQ(app::LinkPortOf(p->deviceCommPortNum()), server.port);
    wifi->nextButtonTapped();
    auto* options = dynamic_cast<app::ScopeOptionsViewController*>(nav->topViewController());
    ASSERT_NE(options, nullptr);
    options->presetsNameField()->setText("Observatory");
    options->saveClicked();
    ASSERT_TRUE(fnd::RunLoop::main().runUntil([&] { return nav->topViewController() == list; }, 30));
    EXPECT_FALSE(p->editing());
    EXPECT_EQ(names(*list), (std::vector<std::string>{"Observatory"}));
    EXPECT_EQ(p->deviceNameAlpacaINDI(), IndiServerPeer::kSimulator);
}

// The adapter looked for is the one of the preset on the page, not the chart's selected preset;
// its web page opens with the address typed in manual mode.
TEST_F(PresetScreens, WirloSearchAsksForTheEditedPresetsAdapter)
{
    Preset selected = add("Selected", 1);
    selected->initForWirlo();
    selected->setScopeWirloName("Other");
    presets::SetSelectedScopeSettings(app::UserProfile::userProfile(), selected);
    Preset p = EquipmentSettings::createDefaultEquipmentSettings();
    p->initForWirlo();
    p->setScopeWirloName("Scope1");
    p->setDeviceAutoDetectType(0);

    const uint16_t port = ClosedPort();
    GetDiscoverySettings().interfaceAddresses = [] { return std::vector<std::string>{"127.0.0.1"}; };
    GetDiscoverySettings().wirloPort = port;
    GetBroadcastSettings().address = "127.0.0.2";
    GetBroadcastSettings().interfaceName.clear();
    std::string heard;
    const int s = BindUdpResponder("127.0.0.2", port);
    std::thread adapter([s, &heard] {
        char buffer[128] = {};
        sockaddr_in from{};
        socklen_t size = sizeof from;
        if (recvfrom(s, buffer, sizeof buffer - 1, 0, reinterpret_cast<sockaddr*>(&from), &size) > 0) {
            heard = buffer;
            const std::string answer = "wirlo:Scope1@127.0.0.5";
            sendto(s, answer.data(), answer.size(), 0, reinterpret_cast<sockaddr*>(&from), size);
        }
        close(s);
    });
    app::WiFiDeviceConfigurationViewController page(p, hooks);
    page.viewWillAppear();
    EXPECT_TRUE(page.rowShown(page.settingsWebPageCell()));
    page.checkConnectionTapped();
    EXPECT_EQ(page.descriptiveTextLabel()->text(), "Searching for Wirlo…");
    ASSERT_TRUE(finished(page));
    adapter.join();
    GetDiscoverySettings() = DiscoverySettings{};
    GetBroadcastSettings() = BroadcastSettings{};
    EXPECT_EQ(heard, "wirlo:Scope1?");
    EXPECT_EQ(page.descriptiveTextLabel()->text(), "Wirlo device \"127.0.0.5\" discovered.");
    EXPECT_TRUE(page.successfullyConnected());

    std::vector<std::string> opened;
    app::PresetScreenHooks withBrowser = hooks;
    withBrowser.showWirloSettingsWebPage = [&](int mode, const std::string& automatic, const std::string& manual,
                                               QWidget*) {
        opened = {std::to_string(mode), automatic, manual};
    };
    p->setDeviceCommIPAddress("127.0.0.7");
    app::WiFiDeviceConfigurationViewController manual(p, withBrowser);
    manual.viewWillAppear();
    manual.selectModeRow(1);
    manual.ipField()->setText("127.0.0.8");
    manual.settingsWebPageTapped();
    EXPECT_EQ(opened, (std::vector<std::string>{"1", "127.0.0.7", "127.0.0.8"}));
}

// --- Pictures ----------------------------------------------------------------------------------

TEST_F(PresetScreens, PicturesDayAndNight)
{
    Preset scope = add("Backyard LX200", 1);
    Preset indi = add("Simulator", 1001);
    indi->initForINDI();
    Preset wirlo = add("Wirlo", 0);
    wirlo->initForWirlo();
    Preset dock = add("Explorer 80", 93);
    dock->initForLumisightExplorer();
    presets::SetSelectedScopeSettings(app::UserProfile::userProfile(), scope);
    // The dock's page shows why it cannot connect.
    hooks.phoneDockUnavailableReason = [] {
        return std::string("The phone dock needs a camera, and this computer has none.");
    };
    const std::string dir = ZENITHARA_BINARY_DIR "/pictures/telescope-presets/";
    std::filesystem::create_directories(dir);
    for (int theme : {kit::AppTheme::kDefault, kit::AppTheme::kNightVision}) {
        kit::AppTheme::setAppTheme(theme);
        kit::KVTableViewCell::appThemeChanged();  // as the application does after a theme change
        const std::string name = theme == kit::AppTheme::kDefault ? "day" : "night";
        std::vector<std::pair<std::string, QWidget*>> pages;
        app::EquipmentSettingsListViewController* list = nullptr;
        auto nav = stackWith(list);
        pages.push_back({"list", nav.get()});

        Preset alpaca = EquipmentSettings::createDefaultEquipmentSettings();
        alpaca->initForAlpaca();
        app::WiFiDeviceConfigurationViewController wifi(alpaca, hooks);
        Preset glimmera = EquipmentSettings::createDefaultEquipmentSettings();
        app::ImagerConfigurationViewController imager(glimmera, hooks);
        Preset sitech = EquipmentSettings::createDefaultEquipmentSettings();
        sitech->setDeviceProtocolType(80);
        app::ScopeOptionsViewController options(sitech, hooks);
        app::ScopeCommunicationViewController communication(scope, hooks);
        pages.push_back({"wifi-device", &wifi});
        pages.push_back({"imager", &imager});
        pages.push_back({"options", &options});
        pages.push_back({"communication", &communication});
        app::LumisightExplorerSettingsViewController phoneDock(dock, hooks);
        pages.push_back({"phone-dock", &phoneDock});
        for (auto& [page, widget] : pages) {
            if (widget != nav.get()) {
                widget->resize(420, 640);
                widget->show();
                if (auto* p = dynamic_cast<app::PresetPage*>(widget)) p->applyTheme();
            }
            fnd::RunLoop::main().runUntilIdle();
            const QImage picture = widget->grab().toImage();
            EXPECT_TRUE(picture.save(QString::fromStdString(dir + page + "-" + name + ".png")));
            if (theme == kit::AppTheme::kNightVision) {
                EXPECT_TRUE(nighttest::ShowsOnlyRedOnBlack(picture)) << page;
            }
            if (widget != nav.get()) widget->hide();
        }
    }
}

}  // namespace
