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
    app::UserProfile& profile = context.profile;
    fnd::UserDefaults& defaults = context.defaults;
    // The settings root, made on the model, the profile and the store, opened on one of its pages.
    const auto show = [&model, &profile, &defaults](QWidget* parent) {
        return SettingsViewController::showSettings(model, profile, defaults, parent);
    };
    screens.setOpener(app::ScreenNavigator::kOnDemandDataKey, [show](QWidget* parent) {
        if (auto* root = show(parent)) root->showOnDemandData();
    });
    screens.setOpener(app::ScreenNavigator::kAccountSettingsKey, [show](QWidget* parent) {
        if (auto* root = show(parent)) root->showAccountSettings();
    });
    screens.setOpener(app::ScreenNavigator::kNotificationsSettingsKey, [show](QWidget* parent) {
        if (auto* root = show(parent)) root->showNotificationsSettings();
    });
    screens.setOpener("settings", [show](QWidget* parent) { show(parent); });
    // File › Saved Settings… and Edit › Configure Toolbar… open their pages inside the root.
    screens.setOpener("savedSettings", [show](QWidget* parent) {
        if (auto* root = show(parent)) root->showSavedSettings();
    });
    screens.setOpener("toolbarOrder", [show](QWidget* parent) {
        if (auto* root = show(parent)) root->showToolbarOrder();
    });
    screens.setOpener("dateAndTimeSettings", [show](QWidget* parent) {
        if (SettingsViewController* page = show(parent)) page->showDateAndTimeSettings();
    });
    // The settings' date and time page is the chart screen's time panel.
    SettingsViewController::setPageFactory("Date & Time", [](app::ChartModel& model) {
        return static_cast<QWidget*>(new app::TimeViewController(model.controller()));
    });
    // The settings root's Location row edits the live chart's place; the observe menu's
    // "Observing Sites" manages the user's sites; the tonight screen opens the light-pollution map.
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
    screens.setOpener("lightPollution", [&model, &profile, &defaults](QWidget* parent) {
        auto* map = new LightPollutionViewController(model, profile, defaults);
        kit::KVNavigationController::presentModally(
            map, parent, "LightPollutionStack", [map] { map->window()->close(); }, QSize(720, 560));
    });
    // The account's names page on its own (the share composer opens it when no name is set).
    screens.setOpener("accountUserNames", [&profile](QWidget* parent) {
        kit::KVNavigationController::presentModally(
            new AccountUserNamesEditViewController(profile), parent, "AccountUserNamesStack", [] {}, QSize(460, 560));
    });
    AppearanceSettingsViewController::setToolbarOrderPageFactory(
        [&delegate] { return new app::ToolbarOrderViewController(delegate); });
    // The pages that reach the delegate: the ambient sound page (under Appearance) listens to its
    // Documents folder, Saved Settings shows its activity; the notifications are scheduled, the
    // account asks whether the machine is offline and the location editor whether it is online.
    SettingsViewController::setPageFactory("Appearance & Behavior", [&delegate, &defaults](app::ChartModel& model) {
        return static_cast<QWidget*>(new AppearanceSettingsViewController(model, defaults, &delegate));
    });
    SettingsViewController::setPageFactory("Notifications", [&defaults](app::ChartModel&) {
        return static_cast<QWidget*>(new NotificationsSettingsViewController(defaults));
    });
    SettingsViewController::setPageFactory("Saved Settings", [&delegate, &profile, &defaults](app::ChartModel& model) {
        return static_cast<QWidget*>(new SavedSettingsListViewController(model, profile, defaults, &delegate));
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
    // The root's own pages of these rows again.
    for (const char* title : {"Appearance & Behavior", "Notifications", "Saved Settings"})
        SettingsViewController::setPageFactory(title, nullptr);
    NotificationsSettingsViewController::setScheduleHandler(nullptr);
    SetAccountOfflineQuery(nullptr);
    LocationViewController::setInternetQuery(nullptr);
    SavedSettingsEditViewController::setMailServices(SavedSettingsEditViewController::defaultMailServices());
    AppearanceSettingsViewController::setToolbarOrderPageFactory(nullptr);
}

}  // namespace settings
