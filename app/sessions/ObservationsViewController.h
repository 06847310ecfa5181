// The user's observations: all of them, those of one object, of one session, those handed over
// by the opener, or (with nothing configured) those that belong to no session. The rows show the
// observed object and the start; a search over names and dates, a stored sort and filter, and
// deletion; a tap opens the observation, the create button starts choosing a new one's object.
#pragma once

#include "InfoScreens.h"
#include "KVRoundedButton.h"
#include "KVViewController.h"
#include "SessionRows.h"

#include <QColor>
#include <QVariant>

#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class QListView;
class QAbstractButton;

namespace fnd {
class UserDefaults;
}

namespace app {
class PFObjectUpdateListener;
class UserProfile;
}  // namespace app

namespace sessions {

// The texts and colour of an observation's row: the object's name (orange "[Unrecognized] <name>"
// when it no longer resolves) and its start at the session's site; "Fetching..." while its data
// is on the way.
inline const QColor kUnrecognizedColor{255, 165, 0};
QVariant ObservationRowData(app::UserProfile& profile, app::SkyObjectObservation* observation, int role);

class ObservationsViewController : public kit::KVViewController {
public:
    // The profile's observations.
    ObservationsViewController(const info::InfoContext& context, app::UserProfile& profile, QWidget* parent = nullptr);
    ~ObservationsViewController() override;

    // Configuration, before the screen shows.
    void setConfiguration(ObservationsConfiguration configuration);
    const ObservationsConfiguration& configuration() const { return configuration_; }
    void setNeedsDone(bool needsDone) { needsDone_ = needsDone; }
    // The observation made while choosing a new observation's object: its row (the first row
    // when it is not listed) becomes the current row at the top when the screen next shows.
    void setObservationOfInterest(const app::ZNPFObject::Ptr& observation) { observationOfInterest_ = observation; }
    app::ZNPFObject::Ptr observationOfInterest() const { return observationOfInterest_.lock(); }
    // What opens an observation (the editor); the program's default pushes the folder's editor.
    using Opener = std::function<QWidget*(QWidget* from, const app::ZNPFObject::Ptr&)>;
    static void setObservationOpener(Opener opener);
    static QWidget* openObservation(QWidget* from, const app::ZNPFObject::Ptr& observation);

    int64_t observationsSortType() const { return sortType_; }
    void setObservationsSortType(int64_t sort);
    int64_t observationsFilters() const { return filters_; }
    void setObservationsFilters(int64_t filters);

    const app::ZNPFObject::List& observations() const { return observations_; }
    app::UserProfile& profile() const { return profile_; }
    QListView* mainTable() const { return mainTable_; }
    QLineEdit* searchField() const { return searchField_; }
    QLabel* emptyFooter() const { return emptyFooter_; }
    QAbstractButton* createObservationButton() const { return createButton_; }

    void refreshObservations();
    void updateTitle();
    void updateSearchResults(const QString& text);
    void createObservationTouched();
    // Pushes "Filter & Sort Observations"; the choices apply when this screen shows again.
    QWidget* showFiltersView();
    QAction* filterButton() const { return filterButton_; }
    bool refreshData();
    void dataUpdatedWithEventKey(const std::string& key);
    void doneTouched();

    bool isEditing() const { return editing_; }
    void setEditing(bool editing);
    bool tableView_canEditRowAtIndexPath(int row) const;
    void tableView_commitEditingStyle_forRowAtIndexPath(int row);
    void tableView_didSelectRowAtIndexPath(int row);

    static void readStoredFilters(fnd::UserDefaults& defaults, int64_t& sort, int64_t& filters);
    static void setFiltersToDefaults(fnd::UserDefaults& defaults);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    info::InfoContext context_;
    app::UserProfile& profile_;
    class Rows;
    void updateFooter();
    ObservationsConfiguration configuration_;
    bool needsDone_ = false;
    std::weak_ptr<app::ZNPFObject> observationOfInterest_;
    int64_t sortType_ = 0;
    int64_t filters_ = 0;
    std::string filteringText_;
    app::ZNPFObject::List observations_;
    QLineEdit* searchField_;
    QListView* mainTable_;
    Rows* model_;
    QLabel* emptyFooter_;
    kit::KVRoundedButton* createButton_;
    QAction* editButton_;
    QAction* filterButton_;
    QAction* doneAction_;
    bool editing_ = false;
    bool refreshing_ = false;
    std::shared_ptr<app::PFObjectUpdateListener> listener_;
};

}  // namespace sessions
