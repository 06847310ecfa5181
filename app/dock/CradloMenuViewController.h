// The phone dock's menu (the dock preset's "more" button on the telescope panel): the setup
// assistant switch, the quick-start pages, saving solved images and logs, the store demonstration
// mode, the chart's place (the location page in chart mode) and the dock's telescope model. The
// two switches that change how frames are solved are locked while the dock mode is installed.
#pragma once

#include "KVViewController.h"
#include "RadioButtonTableViewController.h"

#include <functional>
#include <string>

class QLabel;

namespace fnd {
class UserDefaults;
}

namespace kit {
class KVTableView;
class KVTableViewCell;
class SwitchedTableViewCell;
}  // namespace kit

namespace app {

class CradloMenuViewController : public kit::KVViewController, public kit::RadioButtonTableDelegate {
public:
    enum Row {
        kSetupAssistantRow,
        kQuickStartRow,
        kSaveImagesRow,
        kFakePlateSolveRow,
        kLocationRow,
        kScopeModelRow,
        kRowCount
    };

    // installed answers whether the dock mode is installed (rows 2 and 3 are then locked); the
    // switches read and write the store.
    CradloMenuViewController(fnd::UserDefaults& defaults, std::function<bool()> installed, QWidget* parent = nullptr);

    kit::KVTableView* mainTable() const { return mainTable_; }
    kit::KVTableViewCell* cellAtRow(int row) const;
    // Rebuilds the rows (each showing) and selects again the row that was selected.
    void updateTable();
    void didSelectRow(int row);
    // Why the dock cannot work on this machine, shown under the rows (empty: nothing).
    void setUnavailableReason(const std::string& reason);
    QLabel* reasonLabel() const { return reason_; }

    void doneTouched() { dismiss(); }
    void dismiss();

    // The change actions.
    void setupAssistantChanged(bool on);
    void saveImagesChanged(bool on);
    void fakePlateSolveChanged(bool on);
    void showStatusMessagesChanged(bool on);
    void continualPlateSolveChanged(bool on);
    void autoZoomChanged(bool on);
    std::function<void(bool)> continualPlateSolveChangedHandler;
    std::function<void(bool)> autoZoomChangedHandler;
    // The Location row's page: the editor of the chart's place (unset: the row opens nothing).
    std::function<QWidget*()> locationEditor;

    // The dock model list's choice.
    void itemPicked_fromTable(int row, kit::KVTableView* table) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void push(QWidget* page);

    fnd::UserDefaults& defaults_;
    std::function<bool()> installed_;
    kit::KVTableView* mainTable_;
    QLabel* reason_;
    int selectedRow_ = -1;
};

}  // namespace app
