// One saved settings record: its name and description, which edit mode makes editable (the
// record and the name and description lines of its document text change together when the edits
// are applied), the copy of the current chart settings into it, its preview in the chart's
// view-settings mode, its application to the main chart, and a mail carrying it as a ".skyset"
// attachment. A record just created opens in edit mode: Done keeps it once it has a name, Cancel
// removes it again.
#pragma once

#include "MailComposer.h"
#include "SettingsSubviewController.h"

#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <string>

class QAction;
class QLabel;
class QScrollArea;

namespace app {
class ChartModel;
class SavedSettingsListEntry;
class UserProfile;
}  // namespace app

namespace kit {
class KVButton;
class KVTextField;
class KVTextView;
}  // namespace kit

namespace settings {

class SavedSettingsListViewController;

class SavedSettingsEditViewController : public SettingsSubviewController {
public:
    static constexpr int32_t kRevision = 3;
    static constexpr double kAnimationDuration = 0.5;

    // The entry is saved to and removed from the profile given.
    SavedSettingsEditViewController(app::ChartModel& model, app::UserProfile& profile, QWidget* parent = nullptr);
    ~SavedSettingsEditViewController() override;

    const std::shared_ptr<app::SavedSettingsListEntry>& savedSettingsListEntry() const { return entry_; }
    void setSavedSettingsListEntry(std::shared_ptr<app::SavedSettingsListEntry> entry);
    SavedSettingsListViewController* savedSettingsListViewController() const { return list_; }
    void setSavedSettingsListViewController(SavedSettingsListViewController* list) { list_ = list; }
    bool initialEditMode() const { return initialEditMode_; }
    void setInitialEditMode(bool initial) { initialEditMode_ = initial; }
    const std::optional<std::string>& pendingName() const { return pendingName_; }
    const std::optional<std::string>& pendingDescription() const { return pendingDescription_; }
    bool markedForUpdate() const { return markedForUpdate_; }

    // The buttons' and the cancel control's actions.
    void viewSettings();
    void applySettings();
    void shareSettings();
    void saveCurrentSettingsTouched();
    void cancelTouched();
    void editTouched() { setEditing_animated(true, true); }
    // Done: refused without a name; otherwise the edits are applied and the settings close.
    void doneClicked_withCompletion(std::function<void()> completion) override;

    bool isEditing() const { return editing_; }
    void setEditing_animated(bool editing, bool animated);
    // The edits into the record and its text, then the record saved for the user.
    void applyPending();
    void updateForSettingsListEntry();
    void layoutViews();
    // What a field reports when it loses the keyboard (the name's Return, a click beside it).
    void nameFieldDidEndEditing();
    void descriptionDidEndEditing();

    kit::KVTextField* nameField() const { return nameField_; }
    QLabel* nameLabel() const { return nameLabel_; }
    kit::KVTextView* descriptionView() const { return description_; }
    QLabel* noDescriptionLabel() const { return noDescription_; }
    QLabel* updateLabel() const { return updateLabel_; }
    kit::KVButton* previewButton() const { return preview_; }
    kit::KVButton* applyButton() const { return apply_; }
    kit::KVButton* shareButton() const { return share_; }
    kit::KVButton* updateButton() const { return update_; }
    kit::KVButton* cancelButton() const { return cancel_; }
    QAction* editButton() const { return edit_; }
    // The opacity a view was last given (1 for a view never faded).
    static double alphaOf(const QWidget* view);

    // A settings document by mail: the desktop's mail program through xdg-email by default;
    // tests and other desktops set their own.
    using MailMessage = app::MailComposer::Message;
    using MailServices = app::MailComposer::Services;
    static void setMailServices(MailServices services);
    static MailServices defaultMailServices(const app::ZenitharaAppDelegate* delegate = nullptr)
    {
        return app::MailComposer::defaultServices(delegate);
    }

protected:
    void viewWillAppear() override;
    void viewWillDisappear() override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    app::ChartModel& model_;
    app::UserProfile& profile_;
    void setAlpha(QWidget* view, double alpha, bool animated);
    void colorDescription();
    void popToList();
    void showNameRequired();

    std::shared_ptr<app::SavedSettingsListEntry> entry_;
    QPointer<SavedSettingsListViewController> list_;
    bool initialEditMode_ = false;
    bool editing_ = false;
    bool markedForUpdate_ = false;
    std::optional<std::string> pendingName_;
    std::optional<std::string> pendingDescription_;

    QScrollArea* scroll_;
    QWidget* content_;
    QLabel* nameLabel_;
    kit::KVTextField* nameField_;
    kit::KVTextView* description_;
    QLabel* noDescription_;
    kit::KVButton* preview_;
    kit::KVButton* apply_;
    kit::KVButton* share_;
    kit::KVButton* update_;
    QLabel* updateLabel_;
    kit::KVButton* cancel_;
    QAction* edit_;
};

}  // namespace settings
