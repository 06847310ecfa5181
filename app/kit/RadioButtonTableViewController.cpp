/*
 * Shows a list of choices by rebuilding the model's rows from the items and the selection whenever
 * either is set. A pick reaches didSelectRow through the row delegate's handler, which stores the
 * choice, informs the delegate and may then leave the screen. The bar action is made anew from the
 * flags at each appearance.
 */
#include "RadioButtonTableViewController.h"

#include "KVChoiceRowDelegate.h"
#include "KVTableView.h"
#include "KVTableViewCell.h"
#include "NavigationController.h"
#include "Utility.h"

#include <QAction>
#include <QCoreApplication>
#include <QLabel>
#include <QLayout>
#include <QStandardItemModel>

namespace kit {

RadioButtonTableViewController::RadioButtonTableViewController(QWidget* parent) : SettingsSubviewTableController(parent)
{
    rows_ = new QStandardItemModel(this);
    tableView()->setModel(rows_);
    rowDelegate_ = new KVChoiceRowDelegate(tableView());
    rowDelegate_->setPickHandler([this](int row) { didSelectRow(row); });
}

RadioButtonTableViewController::~RadioButtonTableViewController() = default;

void RadioButtonTableViewController::setTableItems(const QStringList& items)
{
    tableItems_ = items;
    reloadData();
}

void RadioButtonTableViewController::setSelectedIndexPath(std::optional<int> row)
{
    selected_ = row;
    reloadData();
}

void RadioButtonTableViewController::setFooterView(QWidget* view)
{
    // The previous footer is destroyed, which also takes it out of the layout; null leaves the
    // list without one.
    delete footer_;
    footer_ = view;
    if (footer_) {
        Utility::setUILabelsOf_textColor(footer_, KVTableViewCell::textColor());
        layout()->addWidget(footer_);
    }
}

void RadioButtonTableViewController::reloadData()
{
    rows_->clear();
    rowDelegate_->renewPicture();
    for (int row = 0; row < tableItems_.size(); ++row) {
        // An empty selection equals no row, so nothing is marked before a choice.
        rows_->appendRow(KVChoiceRowDelegate::choiceRow(tableItems_[row], selected_ == row));
        tableView()->setRowHeight(row, rowHeight > 0 ? int(rowHeight) : rowDelegate_->choiceRowHeight());
    }
}

bool RadioButtonTableViewController::isChecked(int row) const
{
    return row >= 0 && row < rows_->rowCount() && rows_->index(row, 0).data(Qt::CheckStateRole).toInt() == Qt::Checked;
}

void RadioButtonTableViewController::didSelectRow(int row)
{
    if (row < 0 || row >= tableItems_.size()) return;
    // The selection is stored and the rows are rebuilt before the delegate is called, so it sees
    // the new choice.
    setSelectedIndexPath(row);
    if (delegate_) delegate_->itemPicked_fromTable(row, tableView());
    if (!autoBack) return;
    for (QWidget* up = parentWidget(); up; up = up->parentWidget()) {
        if (auto* navigation = dynamic_cast<ui::NavigationController*>(up)) {
            // Only the nearest navigation controller is asked, and only while this list is its top
            // screen, so nothing else is popped if the delegate has already changed screens.
            if (navigation->topViewController() == this) navigation->popViewController();
            return;
        }
    }
}

void RadioButtonTableViewController::viewWillAppear()
{
    if (selected_) {
        tableView()->scrollTo(tableView()->model()->index(*selected_, 0), QAbstractItemView::PositionAtCenter);
    }
    // The old action is removed first, so repeated appearances do not pile up actions.
    if (right_) {
        removeAction(right_);
        delete right_;
        right_ = nullptr;
    }
    // Cancel wins when both flags are set, which matters because needsDone starts out true.
    if (needsCancel) {
        right_ = new QAction(QCoreApplication::translate("RadioButtonTableViewController", "Cancel"), this);
        right_->setShortcut(Qt::Key_Escape);
        connect(right_, &QAction::triggered, this, [this] { cancel(); });
    } else if (needsDone) {
        right_ = Utility::tintedDoneButtonWithTarget_action(this, [this] { doneClicked(); });
    }
    // A shortcut works only once its action belongs to a widget.
    if (right_) addAction(right_);
}

void RadioButtonTableViewController::showEvent(QShowEvent* event)
{
    SettingsSubviewTableController::showEvent(event);
    viewWillAppear();
}

void RadioButtonTableViewController::hideEvent(QHideEvent* event)
{
    SettingsSubviewTableController::hideEvent(event);
    // This runs at each hide, whether or not a row was picked.
    if (delegate_) delegate_->pickerDismissed();
}

}  // namespace kit
