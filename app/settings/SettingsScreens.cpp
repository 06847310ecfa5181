#include "SettingsScreens.h"

#include "AccountScreens.h"
#include "AccountUserNamesEditViewController.h"
#include "AppearanceSettingsViewController.h"
#include "KVNavigationController.h"
#include "LightPollutionViewController.h"
#include "LocationPickerViewController.h"
#include "LocationViewController.h"
#include "ScreenDirectory.h"
#include "ScreenNavigator.h"
#include "SettingsPages.h"
#include "SettingsViewController.h"
#include "TimeViewController.h"
#include "ToolbarOrderViewController.h"

namespace settings {

void JoinScreens(app::ScreenDirectory& screens, std::function<app::ChartViewController*()> controller)
{
    screens.setOpener(app::ScreenNavigator::kOnDemandDataKey, [](QWidget* parent) {
        if (auto* root = SettingsViewController::showSettings(parent)) root->showOnDemandData();
    });
    screens.setOpener(app::ScreenNavigator::kAccountSettingsKey, [](QWidget* parent) {
        if (auto* root = SettingsViewController::showSettings(parent)) root->showAccountSettings();
    });
    screens.setOpener(app::ScreenNavigator::kNotificationsSettingsKey, [](QWidget* parent) {
        if (auto* root = SettingsViewController::showSettings(parent)) root->showNotificationsSettings();
    });
    screens.setOpener("settings", [](QWidget* parent) { SettingsViewController::showSettings(parent); });
    // File › Saved Settings… and Edit › Configure Toolbar… open their pages inside the root.
    screens.setOpener("savedSettings", [](QWidget* parent) {
        if (auto* root = SettingsViewController::showSettings(parent)) root->showSavedSettings();
    });
    screens.setOpener("toolbarOrder", [](QWidget* parent) {
        if (auto* root = SettingsViewController::showSettings(parent)) root->showToolbarOrder();
    });
    screens.setOpener("dateAndTimeSettings", [](QWidget* parent) {
        if (SettingsViewController* page = SettingsViewController::showSettings(parent))
            page->showDateAndTimeSettings();
    });
    // The settings' date and time page is the chart screen's time panel.
    SettingsViewController::setPageFactory("Date & Time", [controller = std::move(controller)] {
        return static_cast<QWidget*>(new app::TimeViewController(controller ? controller() : nullptr));
    });
    // The settings root's Location row edits the live chart's place; the observe menu's
    // "Observing Sites" manages the user's sites; the tonight screen opens the light-pollution map.
    SettingsViewController::setPageFactory("Location",
                                           [] { return static_cast<QWidget*>(new LocationViewController); });
    screens.setOpener("observingSites", [](QWidget* parent) {
        auto* sites = new LocationPickerViewController(0);
        sites->setStandAlone(true);
        // The window's name, not the list's count.
        kit::KVNavigationController::presentModally(sites, parent, "ObservingSitesStack", nullptr, QSize(460, 620))
            ->setWindowTitle(L("Observing Sites"));
    });
    screens.setOpener("lightPollution", [](QWidget* parent) {
        kit::KVNavigationController::presentModally(
            new LightPollutionViewController, parent, "LightPollutionStack", [] {}, QSize(720, 560));
    });
    // The account's names page on its own (the share composer opens it when no name is set).
    screens.setOpener("accountUserNames", [](QWidget* parent) {
        kit::KVNavigationController::presentModally(
            new AccountUserNamesEditViewController, parent, "AccountUserNamesStack", [] {}, QSize(460, 560));
    });
    AppearanceSettingsViewController::setToolbarOrderPageFactory([] { return new app::ToolbarOrderViewController; });
    JoinAccountScreens();
}

void LeaveScreens()
{
    SettingsViewController::setPageFactory("Date & Time", nullptr);
    SettingsViewController::setPageFactory("Location", nullptr);
}

}  // namespace settings
