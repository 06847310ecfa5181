// How a list of sky objects is filtered and sorted: for a built-in object list the "Visible
// Tonight" check box and the sort types; for a user's observing list its four observation filters
// and the sort types ("Date" only for the meteor-shower list). Each choice reaches the presenter
// at once; an observing list's filter is stored in the list, and the chart's highlight of that
// list follows it.
#pragma once

#include "KVViewController.h"

#include <QStringList>

#include <memory>
#include <vector>

namespace app {
class ChartModel;
class ObservingList;
}  // namespace app
namespace fnd {
class UserDefaults;
}
namespace kit {
class CheckboxTableViewCell;
class KVTableView;
class RadioButtonTableViewCell;
}  // namespace kit

namespace info {

// What the presenter of the filter and sort screen answers.
class ListSettingsDelegate {
public:
    virtual ~ListSettingsDelegate() = default;
    virtual void sortBy(int sortType) = 0;
    virtual void highlightList(bool on) = 0;
    virtual bool isObservingList() = 0;
    virtual std::shared_ptr<app::ObservingList> getObservingList() = 0;
    virtual void makeIntoObservingList() {}
    virtual void wantsTonightOnly(bool) {}
};

class ListSettingsViewController : public kit::KVViewController {
public:
    static constexpr int kFilterSection = 0;
    static constexpr int kSortSection = 1;

    // The delegate is not owned and must outlive the screen (the presenter sits under it); an
    // observing list's filter is kept in the given settings store.
    ListSettingsViewController(app::ChartModel& model, fnd::UserDefaults& defaults, ListSettingsDelegate* delegate,
                               int sortType, bool isMeteorShowerList, bool tonightOnly, QWidget* parent = nullptr);

    ListSettingsDelegate* listSettingsDelegate() const { return delegate_; }
    int sortType() const { return sortType_; }
    bool isForObservingList() const { return isForObservingList_; }
    bool isForObjectList() const { return !isForObservingList_; }
    bool isMeteorShowerList() const { return isMeteorShowerList_; }
    static bool isSortSection(int section) { return section == kSortSection; }

    int numberOfSectionsInTableView() const { return 2; }
    int tableView_numberOfRowsInSection(int section) const;
    QString tableView_titleForHeaderInSection(int section) const;
    // The rows' texts and which row of a section is checked (-1: none).
    QStringList rowTitles(int section) const;
    int checkedRow(int section) const;
    void tableView_didSelectRowAtIndexPath(int section, int row);
    void visibleTonightChanged(bool on);
    void makeIntoObservingList();
    void doneTouched();

    kit::CheckboxTableViewCell* visibleTonightCheckbox() const { return visibleTonightCheckbox_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    app::ChartModel& model_;
    fnd::UserDefaults& defaults_;

    void buildRows();
    // Moves the marks to the current sort type and filter.
    void reloadData();

    ListSettingsDelegate* delegate_;
    int sortType_;
    bool isMeteorShowerList_;
    bool isForObservingList_;
    kit::KVTableView* table_;
    kit::CheckboxTableViewCell* visibleTonightCheckbox_;
    std::vector<kit::RadioButtonTableViewCell*> filterCells_;
    std::vector<kit::RadioButtonTableViewCell*> sortCells_;
    std::vector<std::pair<int, int>> rowPlaces_;  // table row -> (section, row); headers (-1, -1)
};

}  // namespace info
