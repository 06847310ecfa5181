#include "SettingsScreens.h"

#include "AccountScreens.h"
#include "AccountUserNamesEditViewController.h"
#include "AppearanceSettingsViewController.h"
#include "ChartModel.h"
#include "KVNavigationController.h"
#include "LightPollutionViewController.h"
#include "LocationPickerViewController.h"
#include "LocationViewController.h"
#include "NotificationsSettingsViewController.h"
#include "SavedSettingsEditViewController.h"
#include "SavedSettingsListViewController.h"
#include "ScreenContext.h"
#include "ScreenDirectory.h"
#include "ScreenNavigator.h"
#include "SettingsPages.h"
#include "SettingsViewController.h"
#include "TimeViewController.h"
#include "ToolbarOrderViewController.h"
#include "ZenitharaAppDelegate.h"

namespace settings {

void JoinScreens(app::ScreenDirectory& screens, const app::ScreenContext& context)
{
    app::ChartModel& model = context.model;
    app::ZenitharaAppDelegate& delegate = context.delegate;
    screens.setOpener(app::ScreenNavigator::kOnDemandDataKey, [&model](QWidget* parent) {
        if (auto* root = SettingsViewController::showSettings(model, parent)) root->showOnDemandData();
    });
    screens.setOpener(app::ScreenNavigator::kAccountSettingsKey, [&model](QWidget* parent) {
        if (auto* root = SettingsViewController::showSettings(model, parent)) root->showAccountSettings();
    });
    screens.setOpener(app::ScreenNavigator::kNotificationsSettingsKey, [&model](QWidget* parent) {
        if (auto* root = SettingsViewController::showSettings(model, parent)) root->showNotificationsSettings();
    });
    screens.setOpener("settings", [&model](QWidget* parent) { SettingsViewController::showSettings(model, parent); });
    // File › Saved Settings… and Edit › Configure Toolbar… open their pages inside the root.
    screens.setOpener("savedSettings", [&model](QWidget* parent) {
        if (auto* root = SettingsViewController::showSettings(model, parent)) root->showSavedSettings();
    });
    screens.setOpener("toolbarOrder", [&model](QWidget* parent) {
        if (auto* root = SettingsViewController::showSettings(model, parent)) root->showToolbarOrder();
    });
    screens.setOpener("dateAndTimeSettings", [&model](QWidget* parent) {
        if (SettingsViewController* page = SettingsViewController::showSettings(model, parent))
            page->showDateAndTimeSettings();
    });
    // The settings' date and time page is the chart screen's time panel.
    SettingsViewController::setPageFactory("Date & Time", [](app::ChartModel& model) {
        return static_cast<QWidget*>(new app::TimeViewController(model.controller()));
    });
    // The settings root's Location row edits the live chart's place; the observe menu's
    // "Observing Sites" manages the user's sites; the tonight screen opens the light-pollution map.
    app::UserProfile& profile = context.profile;
    SettingsViewController::setPageFactory("Location", [&profile](app::ChartModel& model) {
        return static_cast<QWidget*>(new LocationViewController(model, profile));
    });
    screens.setOpener("observingSites", [&model, &profile](QWidget* parent) {
        auto* sites = new LocationPickerViewController(model, profile, 0);
        sites->setStandAlone(true);
        // The window's name, not the list's count.
        kit::KVNavigationController::presentModally(sites, parent, "ObservingSitesStack", nullptr, QSize(460, 620))
            ->setWindowTitle(L("Observing Sites"));
    });
    // The map writes nothing: Done closes its window.
    screens.setOpener("lightPollution", [&model, &profile, &defaults = context.defaults](QWidget* parent) {
        auto* map = new LightPollutionViewController(model, profile, defaults);
        kit::KVNavigationController::presentModally(
            map, parent, "LightPollutionStack", [map] { map->window()->close(); }, QSize(720, 560));
    });
    // The account's names page on its own (the share composer opens it when no name is set).
    screens.setOpener("accountUserNames", [](QWidget* parent) {
        kit::KVNavigationController::presentModally(
            new AccountUserNamesEditViewController, parent, "AccountUserNamesStack", [] {}, QSize(460, 560));
    });
    AppearanceSettingsViewController::setToolbarOrderPageFactory(
        [&delegate] { return new app::ToolbarOrderViewController(delegate); });
    // The pages that reach the delegate: the ambient sound page (under Appearance) listens to its
    // Documents folder, Saved Settings shows its activity; the notifications are scheduled, the
    // account asks whether the machine is offline and the location editor whether it is online.
    fnd::UserDefaults& defaults = context.defaults;
    SettingsViewController::setPageFactory("Appearance & Behavior", [&delegate, &defaults](app::ChartModel& model) {
        return static_cast<QWidget*>(new AppearanceSettingsViewController(model, defaults, &delegate));
    });
    SettingsViewController::setPageFactory("Notifications", [&defaults](app::ChartModel&) {
        return static_cast<QWidget*>(new NotificationsSettingsViewController(defaults));
    });
    SettingsViewController::setPageFactory("Saved Settings", [&delegate, &profile](app::ChartModel& model) {
        return static_cast<QWidget*>(new SavedSettingsListViewController(model, profile, &delegate));
    });
    NotificationsSettingsViewController::setScheduleHandler([&delegate] { delegate.setUpLocalNotifications(); });
    SetAccountOfflineQuery([&delegate] { return delegate.isOffline(); });
    LocationViewController::setInternetQuery([&delegate] { return delegate.internetConnected(); });
    SavedSettingsEditViewController::setMailServices(SavedSettingsEditViewController::defaultMailServices(&delegate));
    JoinAccountScreens(profile, defaults);
}

QWidget* NewLocationEditor(app::ChartModel& model, app::UserProfile& profile)
{
    return new LocationViewController(model, profile);
}

void LeaveScreens()
{
    SettingsViewController::setPageFactory("Date & Time", nullptr);
    SettingsViewController::setPageFactory("Location", nullptr);
    const std::map<std::string, SettingsViewController::PageFactory> defaults = DefaultPageFactories();
    for (const char* title : {"Appearance & Behavior", "Notifications", "Saved Settings"})
        SettingsViewController::setPageFactory(title, defaults.at(title));
    NotificationsSettingsViewController::setScheduleHandler(nullptr);
    SetAccountOfflineQuery(nullptr);
    LocationViewController::setInternetQuery(nullptr);
    SavedSettingsEditViewController::setMailServices(SavedSettingsEditViewController::defaultMailServices());
    AppearanceSettingsViewController::setToolbarOrderPageFactory(nullptr);
}

}  // namespace settings
