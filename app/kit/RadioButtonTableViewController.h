// A ready-made single-choice list: one radio row per item, the chosen one marked, drawn from an
// item model by a choice delegate. Picking a row (a click, or Space or Return on the current row)
// marks it, tells the delegate and, with autoBack, returns to the previous screen. A Done or a
// Cancel action can stand at the right of the bar.
#pragma once

#include "SettingsSubviewTableController.h"

#include <QStringList>

#include <optional>

class QAction;
class QStandardItemModel;

namespace kit {

class KVChoiceRowDelegate;
class KVTableView;

class RadioButtonTableDelegate {
public:
    virtual ~RadioButtonTableDelegate() = default;
    virtual void itemPicked_fromTable(int row, KVTableView* table) = 0;
    virtual void pickerDismissed() {}
};

class RadioButtonTableViewController : public SettingsSubviewTableController {
public:
    explicit RadioButtonTableViewController(QWidget* parent = nullptr);
    ~RadioButtonTableViewController() override;

    bool autoBack = false;
    bool needsDone = true;
    bool needsCancel = false;
    double rowHeight = 0;  // 0: the table's own

    const QStringList& tableItems() const { return tableItems_; }
    void setTableItems(const QStringList& items);
    // Not owned; may be none.
    RadioButtonTableDelegate* radioButtonTableDelegate() const { return delegate_; }
    void setRadioButtonTableDelegate(RadioButtonTableDelegate* delegate) { delegate_ = delegate; }
    // The chosen row (one section); none before a choice.
    const std::optional<int>& selectedIndexPath() const { return selected_; }
    void setSelectedIndexPath(std::optional<int> row);
    // Shown below the rows; owned. Its labels take the cell text colour.
    QWidget* footerView() const { return footer_; }
    void setFooterView(QWidget* view);
    // The action at the right of the bar: Done, Cancel or none (see needsDone / needsCancel).
    QAction* rightBarButtonItem() const { return right_; }

    // Rebuilds the rows from tableItems and the selection.
    void reloadData();
    // Whether the row shows the mark, as last built.
    bool isChecked(int row) const;
    // What a tap on a row does.
    void didSelectRow(int row);
    // Closes the screen.
    void cancel() { dismiss(); }
    // The appearance steps (run from showEvent, callable by owners that embed the list).
    void viewWillAppear();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QStringList tableItems_;
    RadioButtonTableDelegate* delegate_ = nullptr;
    std::optional<int> selected_;
    QWidget* footer_ = nullptr;
    QAction* right_ = nullptr;
    QStandardItemModel* rows_ = nullptr;
    KVChoiceRowDelegate* rowDelegate_ = nullptr;
};

}  // namespace kit
