// One observing session and the observations made in it: the session row (its name and start)
// opens the session's editor, an observation row opens the observation; the observations of one
// session are opened from here. Titled with the number of observations ("%ld Observations").
#pragma once

#include "KVViewController.h"

#include <ZNPFObject.h>

#include <memory>

class QLabel;
class QListView;

namespace app {
class PFObjectUpdateListener;
class UserProfile;
}  // namespace app

namespace sessions {

class ObservingSessionSummaryViewController : public kit::KVViewController {
public:
    // The session's observations, read from the profile.
    ObservingSessionSummaryViewController(app::UserProfile& profile, app::ZNPFObject::Ptr session,
                                          QWidget* parent = nullptr);
    ~ObservingSessionSummaryViewController() override;

    const app::ZNPFObject::Ptr& observingSession() const { return session_; }
    app::UserProfile& profile() const { return profile_; }
    // The user's observations whose session is this very record, in the profile's order.
    const app::ZNPFObject::List& observingSessionObservations() const { return observations_; }
    QListView* sessionRow() const { return sessionRow_; }
    QListView* mainTable() const { return mainTable_; }
    QLabel* observationsHeader() const { return header_; }

    void refreshObservations();
    void dataUpdatedWithEventKey(const std::string& key);
    // The session row opens the session's editor; an observation row its editor, or the
    // unrecognised-object alert for one that cannot be opened.
    void sessionRowSelected();
    void tableView_didSelectRowAtIndexPath(int row);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    class SessionRow;
    class Rows;
    app::UserProfile& profile_;
    app::ZNPFObject::Ptr session_;
    app::ZNPFObject::List observations_;
    QListView* sessionRow_;
    QLabel* header_;
    QListView* mainTable_;
    SessionRow* sessionModel_;
    Rows* model_;
    std::shared_ptr<app::PFObjectUpdateListener> listener_;
};

}  // namespace sessions
