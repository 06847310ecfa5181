// The screens that URL commands, quick actions and notifications open: the application
// delegate's navigator, which turns each command into the opening of a screen of the directory
// over the chart screen. A screen the program has not joined to the directory opens nothing.
#pragma once

#include "URLCommands.h"

#include <functional>
#include <string>

class QWidget;

namespace app {

class ScreenDirectory;

class ScreenNavigator : public URLCommands::Target {
public:
    // The directory keys of the settings pages the commands open inside the settings root.
    static constexpr const char* kOnDemandDataKey = "onDemandData";
    static constexpr const char* kAccountSettingsKey = "accountSettings";
    static constexpr const char* kNotificationsSettingsKey = "notificationsSettings";

    // Screens open over parent() (the chart screen), which may be null.
    ScreenNavigator(const ScreenDirectory& directory, std::function<QWidget*()> parent);

    // The delegate waits for launch and the user's data before it passes a command on.
    bool initialized() const override { return true; }
    bool userDataLoaded() const override { return true; }

    void showOnDemandData() override { open(kOnDemandDataKey); }
    void showAccountSettings() override { open(kAccountSettingsKey); }
    void showNotificationsSettings() override { open(kNotificationsSettingsKey); }
    void showCalendar() override { open("calendar"); }
    void showEventsFinder() override { open("eventsFinder"); }
    void showEclipsePage() override { open("eclipse"); }
    void showTonightAtAGlancePanel() override { open("tonight"); }
    void showSearch() override { open("search"); }
    // A featured event is shown by its identifier, which a directory entry cannot carry: the
    // program joins the featured-event screen here.
    using FeaturedEventOpener = std::function<void(QWidget* parent, const std::string& identifier)>;
    void setFeaturedEventOpener(FeaturedEventOpener opener) { featuredEvent_ = std::move(opener); }
    void showFeaturedEvent(const std::string& identifier) override;
    bool hasFeaturedEventOpener() const { return bool(featuredEvent_); }
    // A settings document shown in a second chart screen without being kept.
    using SettingsViewer = std::function<void(QWidget* parent, const std::string& path, const std::string& title)>;
    void setSettingsViewer(SettingsViewer viewer) { settingsViewer_ = std::move(viewer); }
    void showSettingsAtPath(const std::string& path, const std::string& title) override;

private:
    void open(const std::string& key) const;

    const ScreenDirectory& directory_;
    std::function<QWidget*()> parent_;
    FeaturedEventOpener featuredEvent_;
    SettingsViewer settingsViewer_;
};

}  // namespace app
