// One of the user's observing lists as a table: a header with the list's name, its notes, the
// switch that highlights the list on the chart and the filter in force, then one row per entry in
// the list's order and filter: the object's name and summary (dimmed below the horizon), a check
// mark when the list holds an observation of it, and the selection mark on the chart's selected
// object. An entry whose object no longer resolves reads "[Unrecognized] <name>" with its stored
// position. A row selects its object and opens its information screen; its menu also centres the
// object on the chart (closing the screen).
#pragma once

#include "KVViewController.h"
#include "ObservingListBase.h"
#include "SkyObjectID.h"

#include <QStringList>

#include <memory>
#include <vector>

class QLabel;
class QListView;
class QMenu;

namespace app {
class ObservingList;
}
namespace kit {
class KVSwitch;
}

namespace info {

class ObservingListViewController : public kit::KVViewController {
public:
    explicit ObservingListViewController(QWidget* parent = nullptr);
    ~ObservingListViewController() override;

    const std::shared_ptr<app::ObservingList>& observingList() const { return observingList_; }
    void setObservingList(std::shared_ptr<app::ObservingList> list);
    bool needsDone() const { return needsDone_; }
    void setNeedsDone(bool on);
    // The list's position among the user's lists (the key of its remembered scroll position).
    int searchRow() const { return searchRow_; }
    void setSearchRow(int row) { searchRow_ = row; }

    // The entries shown: the list's sorted and filtered objects.
    const app::ObservingListBase::Entries& sortedSkyObjects() const { return sortedSkyObjects_; }
    QListView* mainTable() const { return mainTable_; }
    kit::KVSwitch* highlightObjectsSwitch() const { return highlightObjectsSwitch_; }
    QLabel* observingListNameLabel() const { return observingListNameLabel_; }
    QLabel* filterTypeLabel() const { return filterTypeLabel_; }
    // The instructions shown under an empty, unfiltered list.
    QLabel* emptyFooterView() const { return emptyFooterView_; }

    // Reads the list's entries and observations again and reloads the rows.
    void refreshObjects();
    void updateHighlightSwitchState();
    void highlightSwitchChanged(bool on);

    // Row operations.
    void tableView_didSelectRowAtIndexPath(int row);
    void selectObjectForIndexPath(int row);
    void showInfoForObjectAtIndexPath(int row);
    void centerObjectAtIndexPath(int row);
    // The titles of the row's menu, in order; empty for an entry that does not resolve.
    QStringList rowMenuTitles(int row);
    void doneTouched();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    bool entryID(int row, SkyObjectID* id) const;
    QMenu* rowMenu(int row);

    std::shared_ptr<app::ObservingList> observingList_;
    app::ObservingListBase::Entries sortedSkyObjects_;
    bool needsDone_ = false;
    int searchRow_ = -1;
    QLabel* observingListNameLabel_;
    QLabel* descriptionNotesLabel_;
    kit::KVSwitch* highlightObjectsSwitch_;
    QLabel* filterTypeLabel_;
    QLabel* emptyFooterView_;
    QListView* mainTable_;
    class Rows;
    Rows* rows_;
    QAction* doneAction_ = nullptr;
};

}  // namespace info
