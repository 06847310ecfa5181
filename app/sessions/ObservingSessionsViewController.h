// The user's observing sessions, one row per session (its name, its start at its site and its
// number of observations), with a search over names, dates and observed objects, a stored sort
// and filter, creation ("Untitled Session", opened half a second later) and deletion. In picker
// mode the screen only hands the tapped session to its delegate and closes.
#pragma once

#include "KVRoundedButton.h"
#include "KVViewController.h"
#include "SessionRows.h"

#include <functional>
#include <memory>

class QLineEdit;
class QListView;
class QAbstractButton;

namespace fnd {
class UserDefaults;
}

namespace app {
class PFObjectUpdateListener;
class UserProfile;
class ZenitharaAppDelegate;
}  // namespace app

namespace sessions {

class ObservingSessionsViewController : public kit::KVViewController {
public:
    static constexpr double kOpenNewSessionDelay = 0.5;
    // The tag of the count a row shows at its right end, as text ("%d Obs.").
    static constexpr int kCountRole = Qt::UserRole + 10;

    // The profile's sessions; the delegate shows the activity indicator while a session is added
    // or removed (none when null).
    ObservingSessionsViewController(app::UserProfile& profile, fnd::UserDefaults& defaults,
                                    app::ZenitharaAppDelegate* delegate, QWidget* parent = nullptr);
    ~ObservingSessionsViewController() override;

    // Picker mode: set before showing; the delegate receives the tapped session.
    bool pickerMode() const { return pickerMode_; }
    void setPickerMode(bool picker);
    using SessionPicked = std::function<void(const app::ZNPFObject::Ptr&)>;
    void setSessionPickerDelegate(SessionPicked picked) { sessionPicked_ = std::move(picked); }
    // What opens a session's editor (from this screen after a create, from the summary); without
    // one nothing opens.
    using Opener = std::function<QWidget*(QWidget* from, const app::ZNPFObject::Ptr&)>;
    static void setSessionEditorOpener(Opener opener);
    static QWidget* openSessionEditor(QWidget* from, const app::ZNPFObject::Ptr& session);

    int64_t sessionsSortType() const { return sortType_; }
    void setSessionsSortType(int64_t sort);
    int64_t sessionsFilters() const { return filters_; }
    void setSessionsFilters(int64_t filters);
    const std::string& filteringText() const { return filteringText_; }

    const SessionRows& rows() const { return rows_; }
    const app::ZNPFObject::List& observingSessions() const { return rows_.sessions; }
    QListView* mainTable() const { return mainTable_; }
    QLineEdit* searchField() const { return searchField_; }
    QAbstractButton* createSessionButton() const { return createSessionButton_; }
    QAction* editButton() const { return editButton_; }
    QAction* filterButton() const { return filterButton_; }

    void refreshSessions();
    void updateTitle();
    // The row's texts: title (with bracketed names of a search match), detail and count.
    QString rowTitle(int row) const;
    QString rowDetail(int row) const;
    void updateSearchResults(const QString& text);
    void createSessionTouched();
    QWidget* editSession(const app::ZNPFObject::Ptr& session);
    // Pushes "Filter & Sort Sessions"; the choices apply when this screen shows again.
    QWidget* showFiltersView();
    bool refreshData();
    void dataUpdatedWithEventKey(const std::string& key);
    void doneTouched();

    bool isEditing() const { return editing_; }
    void setEditing(bool editing);
    bool tableView_canEditRowAtIndexPath(int row) const;
    void tableView_commitEditingStyle_forRowAtIndexPath(int row);
    void tableView_didSelectRowAtIndexPath(int row);

    // The stored sort and filter (defaults written first when no sort is stored).
    static void readStoredFilters(fnd::UserDefaults& defaults, int64_t& sort, int64_t& filters);
    static void setFiltersToDefaults(fnd::UserDefaults& defaults);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    app::UserProfile& profile_;
    fnd::UserDefaults& defaults_;
    app::ZenitharaAppDelegate* delegate_;
    class Rows;
    bool pickerMode_ = false;
    SessionPicked sessionPicked_;
    int64_t sortType_ = 0;
    int64_t filters_ = 0;
    std::string filteringText_;
    SessionRows rows_;
    QLineEdit* searchField_;
    QListView* mainTable_;
    Rows* model_;
    kit::KVRoundedButton* createSessionButton_;
    QAction* editButton_;
    QAction* filterButton_;
    QAction* doneAction_;
    bool editing_ = false;
    bool refreshing_ = false;
    std::shared_ptr<app::PFObjectUpdateListener> listener_;
};

}  // namespace sessions
