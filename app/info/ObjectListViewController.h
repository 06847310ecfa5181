// One of the engine's built-in object lists as a table: a header row telling how the list is
// sorted (and whether the chart highlights it), then one row per object with its name, summary,
// rise and set line and icon, dimmed below the horizon. A row selects its object on the chart and
// opens its information screen. The objects are copied from the list each time the screen shows
// and sorted by the list's sort type through the chart; "Visible Tonight" is a filter between the
// rows and the table.
#pragma once

#include "InfoScreens.h"
#include "KVViewController.h"
#include "ListSettingsViewController.h"
#include "SkyObjectID.h"

#include <QStringList>

#include <memory>
#include <utility>
#include <vector>

class ObjectList;
class QLabel;
namespace app {
class ObservingList;
}
namespace kit {
class KVSwitch;
}
class QListView;
class QSortFilterProxyModel;

namespace info {

class SkyObjectResultsModel;

class ObjectListViewController : public kit::KVViewController, public ListSettingsDelegate {
public:
    // The list may be none (a highlighted list that no longer exists): the screen shows only its
    // header.
    ObjectListViewController(const InfoContext& context, std::shared_ptr<ObjectList> objectList,
                             QWidget* parent = nullptr);
    ~ObjectListViewController() override;

    const std::shared_ptr<ObjectList>& objectListObj() const { return objectListObj_; }
    bool needsDone() const { return needsDone_; }
    void setNeedsDone(bool on);
    // The list's row among the list manager's titles (the key of its remembered scroll position).
    int searchRow() const { return searchRow_; }
    void setSearchRow(int row) { searchRow_ = row; }

    // Only the objects observable tonight (reaching the horizon while the sky is dark).
    bool tonightOnly() const { return tonightOnly_; }
    void setTonightOnly(bool on) { tonightOnly_ = on; }
    // Sets tonightOnly and reloads.
    void wantsTonightOnly(bool on) override;
    // The list whose sort the filter screen offers "Date" for.
    bool isMeteorShowerList() const;

    // The objects shown (those the filter lets through), in display order.
    std::vector<SkyObjectID> skyObjectIDs() const;
    QListView* mainTable() const { return mainTable_; }
    // The rows of all the list's objects, and the filter over them that the table shows.
    SkyObjectResultsModel* model() const { return model_; }
    QSortFilterProxyModel* shownRows() const;
    // The header's state line, such as "(Sorted by Magnitude, Highlighted)".
    QLabel* headerCellDetails() const { return headerCellDetails_; }

    // The alphabetical index of a list sorted by proper name with more than 100 shown objects: the
    // first characters of the names (case kept, sorted) and for each the shown rows under it.
    static constexpr int kIndexMinimumCount = 101;
    bool indexed() const { return indexed_; }
    const QStringList& keys() const { return keys_; }
    // The index of a name-sorted list: the names' first characters, each once and in order, with
    // the rows under each (an empty name sits under the empty key).
    static std::pair<QStringList, std::vector<std::vector<int>>> indexByFirstCharacter(
        const std::vector<QString>& names);
    const std::vector<int>& rowsForKey(int section) const { return names_[size_t(section)]; }
    QListView* sectionIndex() const { return sectionIndex_; }

    // Copies the list's objects, sorts them and reloads the rows.
    void refreshObjects();
    // Stores the sort type in the list when it differs and reloads.
    void sortBy(int sortType) override;
    void setHeaderStateLabel();
    // The chart's highlight of the list, and the header's (hidden) switch that follows it.
    void highlightList(bool on) override;
    void highlightListSwitched(bool on) { highlightList(on); }
    void updateHighlightSwitchState();
    bool isObservingList() override { return false; }
    std::shared_ptr<app::ObservingList> getObservingList() override { return nullptr; }
    // A new observing list of the objects shown, in the order shown, under the list's title.
    void makeIntoObservingList() override;
    void makeIntoListTapped() { makeIntoObservingList(); }
    ListSettingsViewController* showFiltersView();
    // The user's list being filled from the search: no header row, and it goes to the object's
    // information screen.
    void setObservingListToEdit(const std::shared_ptr<app::ObservingList>& list) { observingListToEdit_ = list; }
    // Passed on to the information screen of a picked object.
    bool choosingObjectForNewObservation() const { return choosingObjectForNewObservation_; }
    void setChoosingObjectForNewObservation(bool on) { choosingObjectForNewObservation_ = on; }
    kit::KVSwitch* headerCellHighlightSwitch() const { return headerCellHighlightSwitch_; }
    QAction* makeIntoListButton() const { return makeIntoListButton_; }
    // A shown row was chosen: its object becomes the chart's selection and its information screen
    // opens.
    void tableView_didSelectRowAtIndexPath(int row);
    void doneTouched();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    InfoContext context_;

    void loadObjects();
    void sortObjects();
    void emptySkyObjectIDs();
    void indexIfNeeded();

    std::shared_ptr<ObjectList> objectListObj_;
    std::vector<SkyObjectID> skyObjectIDs_;
    bool needsDone_ = false;
    bool tonightOnly_ = false;
    int searchRow_ = -1;
    QLabel* headerCellDetails_;
    QListView* mainTable_;
    QListView* sectionIndex_;
    bool indexed_ = false;
    QStringList keys_;
    std::vector<std::vector<int>> names_;
    SkyObjectResultsModel* model_;
    class TonightFilter;
    TonightFilter* shown_;
    QAction* doneAction_ = nullptr;
    QAction* filterButton_ = nullptr;
    QAction* makeIntoListButton_ = nullptr;
    kit::KVSwitch* headerCellHighlightSwitch_ = nullptr;
    std::weak_ptr<app::ObservingList> observingListToEdit_;
    bool choosingObjectForNewObservation_ = false;
};

}  // namespace info
