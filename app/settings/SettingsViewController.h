// The root of the settings: a sectioned table whose rows open the settings pages in the detail
// column beside it, with live summaries of the chart's display state as the rows' values, a
// button that reverts the chart settings to their factory defaults, and Done, which writes the
// current settings document and closes the settings. One root exists while the settings are
// shown (current()); the chart screen makes a new one each time.
#pragma once

#include "KVViewController.h"

#include <QString>

#include <functional>
#include <map>
#include <string>
#include <vector>

class CSkyChart;
class QDialog;

namespace app {
class ChartModel;
class Settings;
class UserProfile;
}  // namespace app

namespace fnd {
class UserDefaults;
}

namespace kit {
class CustomSplitViewController;
class KVButton;
class KVTableView;
class KVTableViewCell;
}  // namespace kit

namespace settings {

class SettingsViewController : public kit::KVViewController {
public:
    // The refresh delay of the summaries after a change.
    static constexpr double kRefreshDelay = 0.5;

    // The rows and pages work on the model's chart and settings; the root's own pages are handed
    // the user's profile and the settings store.
    SettingsViewController(app::ChartModel& model, app::UserProfile& profile, fnd::UserDefaults& defaults,
                           QWidget* parent = nullptr);
    ~SettingsViewController() override;

    // Shows the settings over parent (a window-modal dialog holding the root beside its detail
    // column) and returns the root; the entry point of the main menu.
    static SettingsViewController* showSettings(app::ChartModel& model, app::UserProfile& profile,
                                                fnd::UserDefaults& defaults, QWidget* parent);
    // The root while the settings are shown, else null.
    static SettingsViewController* current();
    // The page of a row, made on the root's model: the settings pages of other screens join the
    // root here by row title. A null factory leaves the row to the root's own page, if it has one.
    using PageFactory = std::function<QWidget*(app::ChartModel&)>;
    static void setPageFactory(const std::string& rowTitle, PageFactory factory);

    kit::KVTableView* mainTable() const { return table_; }
    int numberOfSections() const { return static_cast<int>(sections_.size()); }
    int numberOfRowsInSection(int section) const;
    QString rowTitle(int section, int row) const;
    kit::KVTableViewCell* cellAt(int section, int row) const;
    kit::KVButton* revertButton() const { return revert_; }
    // The background and the revert button's title in the current theme (its highlight colour).
    void applyTheme() override;

    kit::CustomSplitViewController* splitViewController() const { return split_; }
    void setSplitViewController(kit::CustomSplitViewController* split) { split_ = split; }
    bool toolbarOrderChanged() const { return toolbarOrderChanged_; }
    void setToolbarOrderChanged(bool changed) { toolbarOrderChanged_ = changed; }

    void doneTouched() { doneTouched_withCompletion(nullptr); }
    // Writes the current settings document, then closes the settings.
    void doneTouched_withCompletion(std::function<void()> completion);
    void dismissWithCompletion(std::function<void()> completion);

    void showAccountSettings();
    void showOnDemandData();
    void showDateAndTimeSettings();
    void showNotificationsSettings();
    void showSavedSettings();
    // The appearance page with its toolbar order page open over it.
    void showToolbarOrder();
    void showScopeConfigurationsSettings() {}

    // The "Date & Time" value: "Current Time" in real time, else the chart's date without the
    // weekday and its time without seconds.
    QString dateAndTimeString() const;
    void updateAfterJulianDateChange();
    // Schedules one refresh of the summaries kRefreshDelay from now, replacing a pending one.
    void updateAfterPropertyChange();
    // How often the summaries were refreshed (each refresh reloads the table once).
    int tableReloads() const { return reloads_; }

    // Selects a row and does what a tap on it does.
    void selectRow(int section, int row);
    int lastSelectedSection() const { return lastSelectedSection_; }
    int lastSelectedRow() const { return lastSelectedRow_; }
    // The "Revert To Default Settings" button's action: asks, then reverts.
    void resetToFactoryDefaults();
    // Deletes the current settings document, reads the defaults and closes with Done.
    void revertToDefaults();

    // The value text of a row for the chart and settings given (empty for rows without one).
    static QString detailText(const QString& rowTitle, CSkyChart& chart, const app::Settings& settings);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void reloadTable();
    void openRow(int section, int row);
    void restoreSelection();
    int flatRow(int section, int row) const;

    struct Section {
        QString title;
        std::vector<QString> rows;
        std::vector<kit::KVTableViewCell*> cells;
    };
    // The factory of a row's page: the one joined by its title, else the root's own.
    PageFactory pageFactory(const QString& rowTitle) const;
    bool hasPage(const QString& rowTitle) const { return static_cast<bool>(pageFactory(rowTitle)); }

    app::ChartModel& model_;
    // The pages this library makes for the root's rows, on the root's profile and store.
    const std::map<std::string, PageFactory> ownPages_;
    std::vector<Section> sections_;
    kit::KVTableView* table_;
    kit::KVButton* revert_ = nullptr;
    kit::CustomSplitViewController* split_ = nullptr;
    kit::KVTableViewCell* dateAndTimeCell_ = nullptr;
    bool toolbarOrderChanged_ = false;
    int lastSelectedSection_ = 0, lastSelectedRow_ = 0;
    int reloads_ = 0;
};

}  // namespace settings
