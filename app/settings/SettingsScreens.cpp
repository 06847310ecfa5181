#include "SettingsScreens.h"

#include "AccountScreens.h"
#include "AppearanceSettingsViewController.h"
#include "ScreenDirectory.h"
#include "ScreenNavigator.h"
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
    screens.setOpener("dateAndTimeSettings", [](QWidget* parent) {
        if (SettingsViewController* page = SettingsViewController::showSettings(parent))
            page->showDateAndTimeSettings();
    });
    // The settings' date and time page is the chart screen's time panel.
    SettingsViewController::setPageFactory("Date & Time", [controller = std::move(controller)] {
        return static_cast<QWidget*>(new app::TimeViewController(controller ? controller() : nullptr));
    });
    AppearanceSettingsViewController::setToolbarOrderPageFactory([] { return new app::ToolbarOrderViewController; });
    JoinAccountScreens();
}

void LeaveScreens() { SettingsViewController::setPageFactory("Date & Time", nullptr); }

}  // namespace settings
