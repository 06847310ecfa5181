/*
 * Builds a two-section table, filter above sort, and sends what the user picks to the delegate or
 * the observing list. The constructor settles which of the two forms is shown, then buildRows
 * makes the cells once and records in rowPlaces_ what each table row stands for. A selected row is
 * looked up there and handled by tableView_didSelectRowAtIndexPath, after which reloadData moves
 * the marks. The current sort type is held here, whereas the filter is read from the list each
 * time it is needed.
 */
#include "ListSettingsViewController.h"
#include "ChartModel.h"

#include "ChartViewController.h"
#include "CheckboxTableViewCell.h"
#include "InfoScreens.h"
#include "KVCheckbox.h"
#include "KVTableView.h"
#include "ListMgr.h"
#include "ObservingList.h"
#include "RadioButtonTableViewCell.h"

#include <QAbstractButton>
#include <QBoxLayout>

namespace info {

namespace {

// The position of a title is its filter number: the row index goes to setFilterType as it is and
// comes back from filterType as the row to check. Reordering the titles would change the meaning
// of stored filters.
const char* const kFilterTitles[] = {"Show All", "Observed in this list", "Unobserved in this list",
                                     "Unobserved in any list"};
// Must equal the number of titles above, because rowTitles and buildRows index the titles and the
// filter cells up to this count.
constexpr int kFilterCount = 4;

}  // namespace

// The form is chosen once, by asking the delegate here; a null delegate gives the object-list
// form. A delegate that changed its answer later would not change the rows.
ListSettingsViewController::ListSettingsViewController(app::ChartModel& model, fnd::UserDefaults& defaults,
                                                       ListSettingsDelegate* delegate, int sortType,
                                                       bool isMeteorShowerList, bool tonightOnly, QWidget* parent)
    : KVViewController(parent),
      model_(model),
      defaults_(defaults),
      delegate_(delegate),
      sortType_(sortType),
      isMeteorShowerList_(isMeteorShowerList),
      isForObservingList_(delegate && delegate->isObservingList()),
      table_(new kit::KVTableView(this)),
      visibleTonightCheckbox_(kit::CheckboxTableViewCell::cellWithText_state(tr("Visible Tonight"), tonightOnly))
{
    setObjectName("ListSettingsViewController");
    const std::shared_ptr<app::ObservingList> list = delegate_ ? delegate_->getObservingList() : nullptr;
    setWindowTitle(list ? tr("Sort: %1").arg(QString::fromStdString(list->title())) : tr("Filter & Sort Objects"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(table_);
    // A row of the object-list form only; owned by the screen until the table takes it.
    visibleTonightCheckbox_->setParent(this);
    // In the observing-list form the check box never enters the table, so it stays a hidden child
    // and is freed with the screen.
    visibleTonightCheckbox_->hide();
    // clicked reports the user's action only; setting the box from code would not reach the
    // delegate.
    connect(visibleTonightCheckbox_->checkbox(), &QAbstractButton::clicked, this,
            [this](bool on) { visibleTonightChanged(on); });
    if (isForObservingList_)
        for (const char* title : kFilterTitles)
            filterCells_.push_back(kit::RadioButtonTableViewCell::cellWithText_checked(tr(title), false));
    // Headers are stored with section -1 and are skipped here, as is a table row outside
    // rowPlaces_.
    table_->setRowSelectedHandler([this](int tableRow) {
        if (tableRow < 0 || tableRow >= int(rowPlaces_.size())) return;
        const auto [section, row] = rowPlaces_[size_t(tableRow)];
        if (section >= 0) tableView_didSelectRowAtIndexPath(section, row);
    });
    // The radio cells are created unchecked, so the marks can be set only after the rows exist.
    buildRows();
    reloadData();
}

// The rows outside the meteor-shower list are cut by leaving off the end of sortTypes(), so "Date"
// has to remain its last entry. With five types, for instance, the other lists would offer rows 0
// to 3.
int ListSettingsViewController::tableView_numberOfRowsInSection(int section) const
{
    if (section == kFilterSection) return isForObservingList_ ? kFilterCount : 1;
    // "Date" is a sort of the meteor-shower list alone.
    return isMeteorShowerList_ ? ListMgr::numSortTypes() : ListMgr::numSortTypes() - 1;
}

QString ListSettingsViewController::tableView_titleForHeaderInSection(int section) const
{
    return section == kFilterSection ? tr("Filter By") : tr("Sort By");
}

QStringList ListSettingsViewController::rowTitles(int section) const
{
    QStringList titles;
    for (int row = 0; row < tableView_numberOfRowsInSection(section); ++row) {
        if (section == kSortSection)
            titles << QString::fromStdString(ListMgr::localizedStringForSortType(ListMgr::sortTypes()[row]));
        else if (isForObservingList_)
            titles << tr(kFilterTitles[row]);
        else
            titles << tr("Visible Tonight");
    }
    return titles;
}

// For the sort section the answer is -1 when the current type is not among the rows offered, as
// with the last type in a list that does not show it. An observing list that cannot be had counts
// as filter 0, "Show All".
int ListSettingsViewController::checkedRow(int section) const
{
    if (section == kSortSection) {
        for (int row = 0; row < tableView_numberOfRowsInSection(section); ++row)
            if (ListMgr::sortTypes()[row] == sortType_) return row;
        return -1;
    }
    if (!isForObservingList_) return visibleTonightCheckbox_->checked() ? 0 : -1;
    const std::shared_ptr<app::ObservingList> list = delegate_ ? delegate_->getObservingList() : nullptr;
    return list ? list->filterType(defaults_) : 0;
}

// Meant to run once, since it appends to sortCells_ and rowPlaces_ without clearing them. The
// filter cells must already be made, as they are fetched by row.
void ListSettingsViewController::buildRows()
{
    for (int section = 0; section < numberOfSectionsInTableView(); ++section) {
        table_->addSectionHeader(tableView_titleForHeaderInSection(section));
        // Each header or cell added to the table gets one entry, which keeps the index equal to
        // the table row. In the observing-list form row 0 is a header, rows 1 to 4 are filters 0
        // to 3, row 5 is the second header and row 6 is sort row 0.
        rowPlaces_.emplace_back(-1, -1);
        const QStringList titles = rowTitles(section);
        for (int row = 0; row < titles.size(); ++row) {
            kit::KVTableViewCell* cell = nullptr;
            if (section == kSortSection) {
                auto* radio = kit::RadioButtonTableViewCell::cellWithText_checked(titles[row], false);
                radio->setObjectName("SortCell");
                sortCells_.push_back(radio);
                cell = radio;
            } else if (isForObservingList_) {
                cell = filterCells_[size_t(row)];
            } else {
                cell = visibleTonightCheckbox_;
            }
            table_->addCell(cell);
            rowPlaces_.emplace_back(section, row);
        }
    }
}

// A checked row of -1 matches no index and so clears every mark of that section. The "Visible
// Tonight" box is left out because it holds its own state.
void ListSettingsViewController::reloadData()
{
    const int sortChecked = checkedRow(kSortSection);
    for (size_t row = 0; row < sortCells_.size(); ++row) sortCells_[row]->setChecked(int(row) == sortChecked);
    const int filterChecked = isForObservingList_ ? checkedRow(kFilterSection) : -1;
    for (size_t row = 0; row < filterCells_.size(); ++row) filterCells_[row]->setChecked(int(row) == filterChecked);
}

void ListSettingsViewController::tableView_didSelectRowAtIndexPath(int section, int row)
{
    if (section == kSortSection) {
        if (row < 0 || row >= tableView_numberOfRowsInSection(section)) return;
        // Stored before the delegate is told, so a delegate that asks sortType() while sorting
        // gets the new value.
        sortType_ = ListMgr::sortTypes()[row];
        if (delegate_) delegate_->sortBy(sortType_);
        reloadData();
        return;
    }
    // The "Visible Tonight" row answers through its check box alone.
    if (!isForObservingList_ || row < 0 || row >= kFilterCount) return;
    const std::shared_ptr<app::ObservingList> list = delegate_ ? delegate_->getObservingList() : nullptr;
    if (!list) return;
    // The filter must be stored before the chart refreshes, or the highlight would be redrawn from
    // the old one.
    list->setFilterType(defaults_, row);
    // The chart shows the filtered objects of a highlighted list at once.
    app::ChartViewController* controller = model_.controller();
    if (controller && controller->isListHighlighted(list->listName())) controller->refreshHighlightedList();
    reloadData();
}

void ListSettingsViewController::visibleTonightChanged(bool on)
{
    if (delegate_) delegate_->wantsTonightOnly(on);
}

void ListSettingsViewController::makeIntoObservingList()
{
    if (delegate_) delegate_->makeIntoObservingList();
}

void ListSettingsViewController::doneTouched() { DismissScreen(this); }

// The filter lives in the list's settings and may have changed while the screen was hidden, so the
// marks are read again at each showing.
void ListSettingsViewController::showEvent(QShowEvent* event)
{
    KVViewController::showEvent(event);
    reloadData();
}

}  // namespace info
