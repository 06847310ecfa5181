/*
 * Lets the user hide sections of the tonight screen and change their order, through a table of
 * switches and a draggable list of which one shows at a time. Both are rebuilt by reloadData from
 * sortedSections_, the single copy of the order. A drag or moveRow changes that copy and then
 * reloads, while a toggled switch only restyles the rows. The order reaches the delegate when the
 * screen is about to disappear.
 */
#include "TonightOrderViewController.h"

#include "InfoScreens.h"
#include "KVReorderListModel.h"
#include "KVSwitch.h"
#include "KVTableView.h"
#include "Localized.h"
#include "NavigationController.h"
#include "SwitchedTableViewCell.h"
#include "TonightSections.h"

#include <QAction>
#include <QLabel>
#include <QLayout>
#include <QListView>
#include <QToolBar>

#include <algorithm>

namespace tonightscreen {

using app::Localized;

const std::map<std::string, QString>& TonightOrderViewController::sectionsDescription()
{
    // Built once, on the first call, so the titles keep the language in force at that moment.
    static const std::map<std::string, QString> titles = [] {
        std::map<std::string, QString> out;
        for (const SectionInfo& info : AllSections()) out[info.identifier] = Localized(info.orderTitle);
        return out;
    }();
    return titles;
}

const std::map<std::string, std::string>& TonightOrderViewController::sectionsHideKeys()
{
    // Filled from the same section list as the titles, so an identifier found in one map is found
    // in the other.
    static const std::map<std::string, std::string> keys = [] {
        std::map<std::string, std::string> out;
        for (const SectionInfo& info : AllSections()) out[info.identifier] = info.visibilityKey;
        return out;
    }();
    return keys;
}

TonightOrderViewController::TonightOrderViewController(fnd::UserDefaults& defaults, QWidget* parent)
    : settings::SettingsSubviewController(parent), defaults_(defaults)
{
    setObjectName("TonightOrderViewController");
    // The tonight screen's stack has its own Done.
    setWantsDone(false);
    setWindowTitle(Localized("Hide Sections"));
    edit_ = new QAction(Localized("Reorder"), this);
    edit_->setObjectName("editButton");
    connect(edit_, &QAction::triggered, this, [this] { setEditing_animated(!editing_, true); });
    reorderList_ = new QListView(this);
    reorderList_->setObjectName("reorderList");
    reorderRows_ = new kit::KVReorderListModel(reorderList_);
    reorderList_->setModel(reorderRows_);
    reorderList_->setDragDropMode(QAbstractItemView::InternalMove);
    reorderList_->setDefaultDropAction(Qt::MoveAction);
    reorderList_->hide();
    if (QLayout* layout = this->layout()) layout->addWidget(reorderList_);
    connect(reorderRows_, &QAbstractItemModel::rowsMoved, this, [this] {
        // The list's order after a drag becomes the page's order.
        std::vector<std::string> order;
        // The keys are the identifiers reloadData stored in each row, so the new order is read
        // from them and not from the translated titles.
        for (const QVariant& key : reorderRows_->keys()) order.push_back(key.toString().toStdString());
        sortedSections_ = std::move(order);
        reloadData();
    });
}

// Given a, b, a, x with x unknown, this keeps a, b: the first occurrence wins and the order is
// preserved. Known sections absent from the input are not added. The filter also protects
// reloadData, whose at() lookups throw for an unknown identifier.
void TonightOrderViewController::setSortedSections(std::vector<std::string> identifiers)
{
    // Only known identifiers, once each.
    std::vector<std::string> kept;
    for (std::string& identifier : identifiers)
        if (SectionForIdentifier(identifier, nullptr) && std::find(kept.begin(), kept.end(), identifier) == kept.end())
            kept.push_back(std::move(identifier));
    sortedSections_ = std::move(kept);
    reloadData();
}

kit::SwitchedTableViewCell* TonightOrderViewController::switchCell(int row) const
{
    return dynamic_cast<kit::SwitchedTableViewCell*>(tableView()->cellAtRow(row));
}

void TonightOrderViewController::reloadData()
{
    kit::KVTableView* table = tableView();
    // The table is emptied first so that row n again stands for sortedSections_[n], which
    // styleRows relies on.
    table->removeAllRows();
    for (const std::string& identifier : sortedSections_) {
        auto* cell = kit::SwitchedTableViewCell::cellWithText_defaultsKey(sectionsDescription().at(identifier),
                                                                          sectionsHideKeys().at(identifier), defaults_);
        cell->setObjectName(QString::fromStdString(identifier));
        connect(cell->onOffSwitch(), &QAbstractButton::toggled, this, [this] { hiddenChanged(); });
        table->addCell(cell);
    }
    // New cells carry no hidden styling yet, and styleRows finds them by row, so it runs after the
    // last one is added.
    styleRows();
    QList<kit::KVReorderListModel::Row> rows;
    for (const std::string& identifier : sortedSections_)
        rows.push_back({sectionsDescription().at(identifier), {}, QString::fromStdString(identifier)});
    reorderRows_->setRows(std::move(rows));
}

// A switch that is on means the section is shown; off greys the title and adds the hidden note.
void TonightOrderViewController::styleRows()
{
    for (int row = 0; row < int(sortedSections_.size()); ++row) {
        kit::SwitchedTableViewCell* cell = switchCell(row);
        if (!cell) continue;
        const bool on = cell->checked();
        cell->textLabel()->setEnabled(on);
        if (cell->detailTextLabel()) cell->detailTextLabel()->setText(on ? QString() : Localized("(Hidden)"));
    }
}

void TonightOrderViewController::hiddenChanged() { styleRows(); }

// The button names the mode it leads to, while the window title names the current one. The second
// argument is ignored, so the change is immediate.
void TonightOrderViewController::setEditing_animated(bool editing, bool)
{
    editing_ = editing;
    edit_->setText(editing ? Localized("Hiding") : Localized("Reorder"));
    setWindowTitle(editing ? Localized("Reorder Sections") : Localized("Hide Sections"));
    tableView()->setVisible(!editing);
    reorderList_->setVisible(editing);
    if (!editing) reloadData();
}

// The target is the row's final index, counted after removal. Moving 0 to 2 in A, B, C, D erases
// A, leaving B, C, D, then inserts at 2 to give B, C, A, D. Indexes out of range and moves to the
// same place do nothing.
void TonightOrderViewController::moveRow(int from, int to)
{
    const int count = int(sortedSections_.size());
    if (from < 0 || from >= count || to < 0 || to >= count || from == to) return;
    std::string moved = sortedSections_[size_t(from)];
    sortedSections_.erase(sortedSections_.begin() + from);
    sortedSections_.insert(sortedSections_.begin() + to, std::move(moved));
    reloadData();
}

void TonightOrderViewController::viewWillAppear()
{
    if (ui::NavigationController* stack = info::NavigationControllerOf(this)) stack->navigationBar()->addAction(edit_);
}

void TonightOrderViewController::viewWillDisappear()
{
    if (ui::NavigationController* stack = info::NavigationControllerOf(this))
        stack->navigationBar()->removeAction(edit_);
    // Called on each disappearance, even when the order is unchanged, and independent of whether a
    // navigation stack was found.
    if (delegate_) delegate_(sortedSections_);
}

}  // namespace tonightscreen
