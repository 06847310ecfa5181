// The wizard's screens on a navigation stack over a stand-in preset list, with the screens of
// other folders replaced by recorders of what they are handed, alerts recorded, the joined Wi-Fi
// network scripted, and presets kept in a local store with no server.
#pragma once

#include <AppTheme.h>
#include <Client.h>
#include <CloudServer.h>
#include <CTelescope.h>
#include <EquipmentPresets.h>
#include <EquipmentSettingsEditViewController.h>
#include <KVButton.h>
#include <KVColor.h>
#include <KVLabel.h>
#include <KVNavigationController.h>
#include <KVTableView.h>
#include <KVTableViewCell.h>
#include <KVThemeStyle.h>
#include <NightVisionPicture.h>
#include <QtTestApplication.h>
#include <RadioButtonTableViewCell.h>
#include <RunLoop.h>
#include <ScopeConfigurationViewController.h>
#include <ScopeGatewiseCommunicationViewController.h>
#include <ScopeTypeAndMountSettingsViewController.h>
#include <TelescopeResults.h>
#include <User.h>
#include <UserProfile.h>
#include <VexoLinkConfigViewController.h>
#include <WiFiModule.h>

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QToolBar>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <set>
#include <thread>

using app::EquipmentSettings;
using app::EquipmentWizardServices;

namespace wizardtest {

// A screen made by another folder's opener: records what it was handed.
struct Handed {
    std::string screen;
    EquipmentSettings::Ptr preset;
    bool creating = false;
    uint64_t step = 0, stepMax = 0;
};

class Wizard : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The application's theme style, as the program installs it (scroll bars, carets).
        static const bool styled = [] {
            kit::KVThemeStyle::install(appfixture::QtTestApplication());
            return true;
        }();
        (void)styled;
        fnd::RunLoop::main().useVirtualClock();
        cloud::Client::Configuration c;
        c.server = "http://127.0.0.1:9/1/";
        c.localDatastorePath = cloudtest::temporaryStore();
        cloud::Client::configure(c);
        // An account not yet known to the server, as on a first launch: presets need one.
        cloud::Client::shared().setCurrentUser(cloud::User::create());
        app::UserProfile::userProfile().setParseServerConnected(false);
        app::presets::EquipmentSettingsList(app::UserProfile::userProfile()).clear();
        setTheme(kit::AppTheme::kDefault);

        EquipmentWizardServices& s = EquipmentWizardServices::shared();
        s = EquipmentWizardServices();
        s.profile = &app::UserProfile::userProfile();
        s.telescope = &telescope;
        s.showAlert = [this](const QString& title, const QString& message) {
            alerts.push_back({title.toStdString(), message.toStdString()});
        };
        auto opener = [this](const char* name) {
            return [this, name](const EquipmentSettings::Ptr& p, bool creating, uint64_t step, uint64_t max) {
                handed.push_back({name, p, creating, step, max});
                auto* screen = new QWidget;
                screen->setObjectName(name);
                return screen;
            };
        };
        s.wiFiDeviceConfiguration = opener("WiFiDeviceConfigurationView");
        s.scopeCommunication = opener("ScopeCommunicationView");
        s.scopeOptions = opener("ScopeOptionsView");
        s.joinedNetworkQuery = [this](std::function<void(std::optional<std::string>)> answer) {
            networkQueries++;
            answer(joinedNetwork);
        };

        list = new QWidget;
        list->setObjectName(app::EquipmentSettingsEditViewController::kEquipmentSettingsListName);
        navigation = std::make_unique<kit::KVNavigationController>(list);
        navigation->resize(420, 760);
        navigation->show();
        preset = EquipmentSettings::createDefaultEquipmentSettings();
        preset->setEditing(true);
    }
    void TearDown() override
    {
        navigation.reset();
        EquipmentWizardServices::shared() = EquipmentWizardServices();
        setTheme(kit::AppTheme::kDefault);
        fnd::RunLoop::main().runFor(1);
    }
    // A theme change as the application makes it: the style and every cell follow.
    void setTheme(int theme)
    {
        kit::AppTheme::setAppTheme(theme);
        kit::KVThemeStyle::reloadForThemeChange(appfixture::QtTestApplication());
        if (navigation) navigation->colorize();
    }
    QWidget* top() const { return navigation->topViewController(); }
    template <class T>
    T* topAs() const
    {
        return dynamic_cast<T*>(top());
    }
    app::ScopeConfigurationViewController* openWizard()
    {
        auto* first = new app::ScopeConfigurationViewController(preset);
        navigation->pushViewController(first);
        return first;
    }
    // The scope type and mount step reached from the connection type of that row.
    app::ScopeTypeAndMountSettingsViewController* typeAndMountFor(int row)
    {
        openWizard()->tableView_didSelectRowAtIndexPath(row, 0);
        return topAs<app::ScopeTypeAndMountSettingsViewController>();
    }
    static int rowOf(const app::ScopeTypeAndMountSettingsViewController& screen, int32_t identifier)
    {
        const auto& types = screen.scopeTypes();
        for (size_t i = 0; i < types.size(); ++i)
            if (types[i].identifier == identifier) return static_cast<int>(i);
        return -1;
    }
    // Waits (in real time, the clock standing) for a background result to reach the main loop.
    static bool waitFor(const std::function<bool()>& condition, double seconds = 30)
    {
        return fnd::RunLoop::main().runUntil(condition, seconds);
    }

    CTelescope telescope;
    std::vector<std::pair<std::string, std::string>> alerts;
    std::vector<Handed> handed;
    std::optional<std::string> joinedNetwork;
    int networkQueries = 0;
    QWidget* list = nullptr;
    std::unique_ptr<kit::KVNavigationController> navigation;
    EquipmentSettings::Ptr preset;
};

}  // namespace wizardtest
