// The list of the user's saved settings (the user profile's "settingsFiles" records, read anew
// every time): one row per record (an item model painted by the kit's editable-row delegate), "Fetching…" while a record's contents are still on their way.
// A row opens the editor. In edit mode rows whose data are available can be deleted or moved (the
// order is stored with the records). "Create Settings" offers a copy of the current chart
// settings, which opens in the editor ready to be named, or the online repository of shared
// settings documents. Refresh reloads the user's data from the cloud; the list follows the
// profile's changes while it is on screen.
#pragma once

#include "SettingsSubviewController.h"

#include <QString>

#include <functional>
#include <memory>
#include <string>

class QAbstractItemModel;
class QAction;
class QProgressBar;

namespace app {
class ChartModel;
class ZenitharaAppDelegate;
class SavedSettingsListEntry;
class UserProfile;
}  // namespace app

namespace fnd {
class UserDefaults;
}

namespace kit {
class KVEditableRowDelegate;
class KVRoundedButton;
}  // namespace kit

namespace settings {

class SavedSettingsListViewController : public SettingsSubviewController {
public:
    // The saved settings of the model's chart, kept in the profile; the settings store names the
    // repository's server. The delegate, when there is one, shows the activity indicator while a
    // record is saved.
    SavedSettingsListViewController(app::ChartModel& model, app::UserProfile& profile, fnd::UserDefaults& defaults,
                                    app::ZenitharaAppDelegate* delegate, QWidget* parent = nullptr);
    ~SavedSettingsListViewController() override;

    // The record of a row (null past the end or for a record of another kind).
    std::shared_ptr<app::SavedSettingsListEntry> recordAt(int row) const;
    int numberOfRows() const;

    kit::KVRoundedButton* createButton() const { return create_; }
    QAction* editButton() const { return edit_; }
    QProgressBar* refreshControl() const { return refreshControl_; }
    bool isRefreshing() const { return refreshing_; }
    // The application delegate the list was handed (null: none).
    app::ZenitharaAppDelegate* appDelegate() const { return appDelegate_; }
    // The rows' model and their delegate.
    QAbstractItemModel* model() const;
    kit::KVEditableRowDelegate* rowDelegate() const { return delegate_; }

    // The create button: an action sheet with "Save Current Settings" and "Import From Online
    // Repository".
    void createSettingsTouched();
    // A record of the current chart settings added at the end and opened in the editor.
    void saveCurrentSettings();
    void browseSavedSettingsRepository();
    // Opens the editor on the record of a row when its data are available; false otherwise.
    bool editSavedSettings(int row);
    void editEditModeSavedSettingsAtIndexPath(int row);
    void refreshData();
    void dataUpdatedWithEventKey(const std::string& key);

    bool isEditing() const { return editing_; }
    void setEditing_animated(bool editing, bool animated);
    bool tableView_canEditRowAtIndexPath(int row) const;
    void tableView_commitDeleteForRowAtIndexPath(int row);
    bool tableView_moveRowAtIndexPath_toIndexPath(int from, int to);
    void reloadData();

    // The repository page: the maker's web server (the setting "MakerWebServerURL") with the path
    // "/repositories/" and the query of the theme.
    static std::string repositoryURL(const fnd::UserDefaults& defaults, bool nightVision);
    // Opens the repository page over a parent: by default in the in-app browser (a settings
    // document opened there becomes a saved settings record); tests put their own opener here, and
    // null puts the in-app browser back.
    using RepositoryOpener = std::function<void(const std::string& url, const QString& title, QWidget* parent)>;
    static void setRepositoryOpener(RepositoryOpener opener);

protected:
    void viewWillAppear() override;
    void viewWillDisappear() override;

private:
    app::ChartModel& chartModel_;
    app::UserProfile& profile_;
    fnd::UserDefaults& defaults_;
    app::ZenitharaAppDelegate* appDelegate_;
    struct Listener;
    class Model;
    void stopRefreshing();
    void colorRefreshControl();

    kit::KVRoundedButton* create_;
    QAction* edit_;
    QAction* refresh_;
    QProgressBar* refreshControl_;
    bool editing_ = false;
    bool refreshing_ = false;
    std::shared_ptr<Listener> listener_;
    Model* model_ = nullptr;
    kit::KVEditableRowDelegate* delegate_ = nullptr;
};

}  // namespace settings
