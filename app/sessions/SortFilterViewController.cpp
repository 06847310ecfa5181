/*
 * Shows one filter check box and a group of sort choices, with the store rather than the cells
 * holding the truth. A tap on a sort or on Reset writes the user defaults first, and reloadData
 * then sets the marks from what is stored. The keys and titles come in through Keys, so one class
 * serves both lists.
 */
#include "SortFilterViewController.h"

#include "CheckboxTableViewCell.h"
#include "InfoScreens.h"
#include "KVTableView.h"
#include "RadioButtonTableViewCell.h"
#include "SearchableRows.h"
#include "SessionRows.h"
#include "SettingsPages.h"

#include <UserDefaults.h>

#include <QAction>

namespace sessions {

using settings::L;

SortFilterViewController::Keys SortFilterViewController::sessionKeys()
{
    // A title's position is the number stored under the sort key: 0 is the date, 1 the number of
    // observations. Reordering the titles would change the meaning of choices already stored.
    return {L("Filter & Sort Sessions"),
            L("Only Sessions With Observations"),
            kSessionsFilterKey,
            kSessionsSortKey,
            {L("Date (Default)"), L("Number of Observations in Session")}};
}

SortFilterViewController::Keys SortFilterViewController::observationKeys()
{
    return {L("Filter & Sort Observations"),
            L("Only Show Observations With a Session"),
            kObservationsFilterKey,
            kObservationsSortKey,
            {L("Start Date (Default)"), L("End Date"), L("Proper Name")}};
}

SortFilterViewController::SortFilterViewController(Keys keys, fnd::UserDefaults& defaults, QWidget* parent)
    : SettingsSubviewController(parent),
      keys_(std::move(keys)),
      defaults_(defaults),
      reset_(new QAction(L("Reset"), this))
{
    setObjectName("SortFilterView");
    setWindowTitle(keys_.title);
    setWantsDone(false);
    kit::KVTableView* table = tableView();
    table->setShowGrid(false);
    table->addSectionHeader(L("Filter By"));
    filterCell_ = kit::CheckboxTableViewCell::cellWithText_defaultsKey(keys_.filterText, keys_.filterKey, defaults_);
    table->addCell(filterCell_);
    table->addSectionHeader(L("Sort By"));
    // Table row of sort 0. A tap on row first + 1 becomes sort 1, and taps on the headers or the
    // check box above are ignored.
    const int first = table->rowCount();
    for (const QString& title : keys_.sortTitles) {
        auto* cell = kit::RadioButtonTableViewCell::cellWithText_checked(title, false);
        sortCells_.append(cell);
        table->addCell(cell);
    }
    table->setRowSelectedHandler([this, first](int row) {
        if (row >= first) sortRowTapped(row - first);
    });
    reset_->setObjectName("resetButton");
    connect(reset_, &QAction::triggered, this, [this] { resetFiltersTouched(); });
    addAction(reset_);
    reloadData();
}

void SortFilterViewController::viewWillAppear()
{
    info::ShowBarAction(this, reset_, true);
    reloadData();
}

void SortFilterViewController::viewWillDisappear() { info::ShowBarAction(this, reset_, false); }

kit::RadioButtonTableViewCell* SortFilterViewController::sortCell(int row) const
{
    return row >= 0 && row < sortCells_.size() ? sortCells_[row] : nullptr;
}

void SortFilterViewController::sortRowTapped(int row)
{
    // Keeps an index without a title from reaching the store.
    if (row < 0 || row >= sortCells_.size()) return;
    defaults_.setInteger(keys_.sortKey, row);
    defaults_.synchronize();
    reloadData();
}

void SortFilterViewController::resetFiltersTouched()
{
    StoreDefaultChoices(defaults_, keys_.sortKey.c_str(), keys_.filterKey.c_str());
    reloadData();
}

void SortFilterViewController::reloadData()
{
    const int64_t sort = defaults_.integerForKey(keys_.sortKey);
    // Each button is set from the stored number, which also clears the former choice. A number
    // outside the list, such as 5 with three sorts, leaves them all unmarked.
    for (int row = 0; row < sortCells_.size(); ++row) sortCells_[row]->setChecked(row == sort);
    filterCell_->setChecked(defaults_.boolForKey(keys_.filterKey));
}

}  // namespace sessions
