// The editor of one observing session: its name, site, starting and ending time and comments.
// Every change goes into the record at once (the lists and the summary see it) and the record is
// saved once when the editor goes away with unsaved changes. A start picked after the end moves
// the end with it, and an end picked before the start moves the start.
#pragma once

#include "LocationPickerDelegate.h"
#include "SettingsSubviewController.h"

#include <ZNPFObject.h>

#include <QPointer>
#include <QToolButton>

#include <memory>

class QLabel;

namespace app {
class ChartModel;
class ObservingSite;
class PFObjectUpdateListener;
class UserProfile;
}  // namespace app

namespace kit {
class KVTableViewCell;
class KVTextField;
class KVTextView;
}  // namespace kit

namespace sessions {

// The small round button that clears a row's value (side points square, tinted by the theme).
QToolButton* MakeClearButton(QWidget* parent, int side);

class ObservingSessionViewController : public settings::SettingsSubviewController,
                                       public settings::LocationPickerDelegate {
public:
    enum Row { kNameRow = 0, kSiteRow, kStartRow, kEndRow, kCommentsRow };

    // The session's editor; its site is picked among the sites over the model's chart.
    ObservingSessionViewController(app::ChartModel& model, app::UserProfile& profile, app::ZNPFObject::Ptr session,
                                   QWidget* parent = nullptr);
    ~ObservingSessionViewController() override;

    const app::ZNPFObject::Ptr& observingSession() const { return session_; }
    bool needsDone() const { return wantsDone(); }
    void setNeedsDone(bool needsDone) { setWantsDone(needsDone); }
    bool needsSave() const { return needsSave_; }

    kit::KVTextField* sessionNameTF() const { return nameField_; }
    kit::KVTableViewCell* siteCell() const { return siteCell_; }
    kit::KVTableViewCell* startTimeCell() const { return startCell_; }
    kit::KVTableViewCell* endTimeCell() const { return endCell_; }
    kit::KVTextView* commentsTV() const { return commentsView_; }
    QToolButton* deleteSiteBtn() const { return deleteSiteBtn_; }

    void updateForObservingSession();
    void updateObservingSite();
    void updateTimes();
    void tableView_didSelectRow(int row);
    // The site list's pick, the clear button, the time pickers' picks.
    void locationPicked(const Location*) override {}
    bool observingSitePicked(const std::shared_ptr<app::ObservingSite>& site) override;
    void accessoryButtonTapped();
    void setTime(int row);
    void timeDatePicked(int row, double julianDate);
    void textFieldDidEndEditing();
    void textViewDidEndEditing();
    void dataUpdatedWithEventKey(const std::string& key);

protected:
    void viewWillAppear() override;
    void viewWillDisappear() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    app::ChartModel& model_;
    app::UserProfile& profile_;
    app::ZNPFObject::Ptr session_;
    bool needsSave_ = false;
    kit::KVTextField* nameField_;
    kit::KVTableViewCell* siteCell_;
    kit::KVTableViewCell* startCell_;
    kit::KVTableViewCell* endCell_;
    kit::KVTextView* commentsView_;
    QPointer<QToolButton> deleteSiteBtn_;
    std::shared_ptr<app::PFObjectUpdateListener> listener_;
};

}  // namespace sessions
