/*
 * Connects the preset and wizard pages to the running program through callbacks, so that a page
 * can open another one or reach the telescope without knowing how either is made. Joining builds
 * one set of hooks around the delegate, copies it into the page makers and the preset list's
 * opener, and keeps the makers in the shared EquipmentWizardServices. A wizard page asks that
 * shared object for the page after it, passing the preset along with its step number. Leaving
 * empties the opener and the shared object again.
 */
#include "EquipmentScreens.h"

#include "CameraSession.h"
#include "ChartViewController.h"
#include "DialogPlacement.h"
#include "EquipmentPresets.h"
#include "EquipmentSettingsEditViewController.h"
#include "EquipmentSettingsListViewController.h"
#include "KVNavigationController.h"
#include "LumisightExplorerSettingsViewController.h"
#include "ScopeCommunicationViewController.h"
#include "ScopeConfigurationViewController.h"
#include "ScopeOptionsViewController.h"
#include "ScopeTypeAndMountSettingsViewController.h"
#include "ScreenDirectory.h"
#include "Settings.h"
#include "TelescopeSession.h"
#include "UserDefaults.h"
#include "UserProfile.h"
#include "WiFiDeviceConfigurationViewController.h"
#include "ZenitharaAppDelegate.h"

#include <QCoreApplication>

namespace app {

void JoinEquipmentScreens(ZenitharaAppDelegate& delegate, ScreenDirectory& screens,
                          std::function<std::string()> phoneDockUnavailableReason)
{
    using Preset = app::EquipmentSettings::Ptr;
    app::PresetScreenHooks hooks;
    // Kept as a plain pointer in every copy of the hooks, so the profile has to outlive the pages
    // that were given one.
    hooks.profile = &delegate.profile();
    hooks.phoneDockUnavailableReason = std::move(phoneDockUnavailableReason);
    // The session is fetched anew on each call instead of being captured. Having no session counts
    // as having no open telescope.
    hooks.telescopeOpen = [&delegate] {
        app::TelescopeSession* session = delegate.telescopeSession();
        return session && session->scopeOpen();
    };
    hooks.disconnectScope = [&delegate] {
        if (app::TelescopeSession* session = delegate.telescopeSession()) session->disconnectScope();
    };
    // The camera connection, when the program made its session.
    hooks.cameraConnected = [] {
        app::CameraSession* cameras = app::CameraSession::application();
        return cameras && cameras->cameraConnected();
    };
    hooks.disconnectCamera = [] {
        if (app::CameraSession* cameras = app::CameraSession::application()) cameras->disconnectCamera();
    };
    hooks.dropCameraConnection = [] {
        if (app::CameraSession* cameras = app::CameraSession::application()) cameras->setPCameraConnection(nullptr);
    };
    hooks.setSelectedScopeSettings = [&delegate](const Preset& preset) {
        // The selection is stored before the chart applies its fields of view, which would
        // otherwise still be working from the earlier preset. Without a chart screen only the
        // selection changes.
        app::presets::SetSelectedScopeSettings(delegate.profile(), preset, delegate.telescope());
        if (app::ChartViewController* controller = delegate.chartViewController()) controller->settings()->applyFOVs();
    };
    // The chart screen hears of a changed preset through the profile's listeners.
    hooks.equipmentSettingsChanged = [&profile = delegate.profile()] {
        app::presets::PostEquipmentSettingsChanged(profile);
    };
    hooks.makeScopeConfigurationPage = [](const Preset& preset, bool creating) -> QWidget* {
        auto* page = new app::ScopeConfigurationViewController(preset);
        // The constructor marks the page as creating a preset, so an edit depends on this call to
        // clear that mark.
        page->setCreatingNewSettings(creating);
        return page;
    };
    hooks.makeScopeTypeAndMountPage = [](const Preset& preset, bool creating) -> QWidget* {
        auto* page = new app::ScopeTypeAndMountSettingsViewController;
        page->setEquipmentSettings(preset);
        page->setCreatingNewSettings(creating);
        return page;
    };
    hooks.showWirloSettingsWebPage = [](int mode, const std::string& automatic, const std::string& manual,
                                        QWidget* from) {
        app::EquipmentSettingsEditViewController::
            showWirloSettingsWebPage_withAutomaticIPAddress_orManuaIPAddress_fromController(mode, automatic, manual,
                                                                                            from);
    };
    // Taking the page as auto lets one helper call the setters on each concrete page type before
    // the result becomes a plain QWidget*.
    const auto step = [](auto* page, bool creating, uint64_t number, uint64_t count) -> QWidget* {
        page->setCreatingNewSettings(creating);
        page->setWizardStepNumber(number);
        page->setWizardStepNumberMax(count);
        return page;
    };
    app::EquipmentWizardServices& wizard = app::EquipmentWizardServices::shared();
    // The wizard's steps use the application's telescope session and telescope, made at launch.
    wizard.session = delegate.telescopeSession();
    wizard.profile = &delegate.profile();
    // The phone dock model last chosen on the dock's page.
    wizard.phoneDockModelName = [&defaults = delegate.defaults()] {
        // Read each time it is called, so a model chosen later is seen. An empty answer makes the
        // first wizard page fall back to the translated "Phone Dock" as the preset's name.
        return defaults.stringForKey("CradloScopeModel").value_or("");
    };
    // Fetched once here, like the session above, whereas the hooks ask the delegate on every call.
    wizard.telescope = delegate.telescope();
    wizard.showActivity = [&delegate](bool show) { delegate.showActivity(show); };
    // hooks and step are captured by value because they are locals here and the makers run after
    // this function has returned.
    wizard.scopeCommunication = [hooks, step](const Preset& preset, bool creating, uint64_t n, uint64_t count) {
        return step(new app::ScopeCommunicationViewController(preset, hooks), creating, n, count);
    };
    wizard.wiFiDeviceConfiguration = [hooks, step](const Preset& preset, bool creating, uint64_t n, uint64_t count) {
        return step(new app::WiFiDeviceConfigurationViewController(preset, hooks), creating, n, count);
    };
    wizard.scopeOptions = [hooks, step](const Preset& preset, bool creating, uint64_t n, uint64_t count) {
        return step(new app::ScopeOptionsViewController(preset, hooks), creating, n, count);
    };
    wizard.phoneDockSettings = [hooks, step](const Preset& preset, bool creating, uint64_t n, uint64_t count) {
        return step(new app::LumisightExplorerSettingsViewController(preset, hooks), creating, n, count);
    };
    // The Observe menu's "Telescope Mount Configuration" opens the preset list ("My Equipment", the
    // list of the user's own equipment items, is joined by the equipment screens' folder).
    screens.setOpener("telescopeMountConfiguration", [hooks](QWidget* parent) {
        auto* list = new app::EquipmentSettingsListViewController(hooks);
        auto* stack = new kit::KVNavigationController(list, parent);
        kit::DialogPlacement::makeSecondaryWindow(*stack, parent);
        // Closing the window frees the navigation stack; the next opening builds a new list and
        // stack.
        stack->setAttribute(Qt::WA_DeleteOnClose);
        stack->setWindowTitle(QCoreApplication::translate("ChartScreen", "Telescope Mount Configuration"));
        stack->resize(480, 640);
        stack->show();
    });
}

void LeaveEquipmentScreens(ScreenDirectory& screens)
{
    screens.setOpener("telescopeMountConfiguration", nullptr);
    // Assigning a fresh object drops the makers set above together with the copies of the hooks
    // they hold.
    EquipmentWizardServices::shared() = EquipmentWizardServices{};
}

}  // namespace app
