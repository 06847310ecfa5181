// The planner's site: the chart's current location, any location (no altitude or azimuth test),
// or one of the user's observing sites, read from the profile each time the rows are built.
// Every choice goes to the planner at once. The rows are an item model drawn by a choice
// delegate.
#pragma once

#include "KVViewController.h"

#include <QPointer>

#include <memory>

namespace app {
class ObservingSite;
class UserProfile;
}  // namespace app

class QStandardItemModel;

namespace kit {
class KVChoiceRowDelegate;
class KVTableView;
}  // namespace kit

namespace info {

class PlannerViewController;

class PlannerLocationViewController : public kit::KVViewController {
public:
    // A choice: section 0 (row 0 current location, row 1 any location) or 1 (the user's sites).
    struct IndexPath {
        int section = 0;
        int row = 0;
        bool operator==(const IndexPath&) const = default;
    };

    explicit PlannerLocationViewController(app::UserProfile& profile, QWidget* parent = nullptr);

    void setPlannerView(PlannerViewController* planner) { plannerView_ = planner; }
    void initToCurrentLocation();
    void initToAnyLocation();
    // The same record among the user's sites, else the first of the same name, else the first
    // site row.
    void initToSite(const std::shared_ptr<app::ObservingSite>& site);

    const IndexPath& selectedIndexPath() const { return selectedIndexPath_; }
    kit::KVTableView* mainTable() const { return mainTable_; }
    // The user's sites as the rows of section 1.
    std::vector<std::shared_ptr<app::ObservingSite>> observingSites() const;
    // The number of site rows and whether a choice's row is checked, as last built.
    int siteRowCount() const { return int(sites_.size()); }
    bool isChecked(const IndexPath& path) const;
    // The table's row of a choice (-1: none).
    int rowOf(const IndexPath& path) const;

    void didSelect(const IndexPath& path);
    void reloadData();

protected:
    void showEvent(QShowEvent* event) override;

private:
    app::UserProfile& profile_;
    QPointer<PlannerViewController> plannerView_;
    IndexPath selectedIndexPath_;
    kit::KVTableView* mainTable_;
    QStandardItemModel* rows_;
    kit::KVChoiceRowDelegate* rowDelegate_;
    std::vector<std::shared_ptr<app::ObservingSite>> sites_;
};

}  // namespace info
