/*
 * Builds the dock menu as a table that is thrown away and refilled whenever something it displays
 * may have changed. Switch rows write their new value straight to the preference store, while the
 * other rows go through didSelectRow, which makes a page and hands it to push for the enclosing
 * navigation stack. A model picked on the list page comes back through itemPicked_fromTable, which
 * stores it and refills the table. Rows are known by their position, so the order in which
 * updateTable adds them must match the Row enum.
 */
#include "CradloMenuViewController.h"

#include "CradloScopeModels.h"
#include "HelpListViewController.h"
#include "KVNavigationController.h"
#include "KVSwitch.h"
#include "KVTableView.h"
#include "SwitchedTableViewCell.h"
#include "UserDefaults.h"
#include "Utility.h"

#include <QCoreApplication>
#include <QLabel>
#include <QVBoxLayout>

namespace app {

namespace {

QString TrCradloMenuViewController(const char* text)
{
    return QCoreApplication::translate("CradloMenuViewController", text);
}

}  // namespace

// The table is filled before the constructor returns, so the installed callback, when set, is
// already called here and must be usable by then. The store is held by reference and has to
// outlive the menu.
CradloMenuViewController::CradloMenuViewController(fnd::UserDefaults& defaults, std::function<bool()> installed,
                                                   QWidget* parent)
    : kit::KVViewController(parent), defaults_(defaults), installed_(std::move(installed))
{
    setObjectName("CradloMenuView");
    setWindowTitle(TrCradloMenuViewController("Lumisight Explorer"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    mainTable_ = new kit::KVTableView(this);
    mainTable_->setObjectName("mainTable");
    layout->addWidget(mainTable_, 1);
    reason_ = new QLabel(this);
    reason_->setObjectName("unavailableReason");
    reason_->setWordWrap(true);
    reason_->setContentsMargins(16, 8, 16, 16);
    reason_->hide();
    layout->addWidget(reason_);
    mainTable_->setRowSelectedHandler([this](int row) { didSelectRow(row); });
    updateTable();
}

kit::KVTableViewCell* CradloMenuViewController::cellAtRow(int row) const { return mainTable_->cellAtRow(row); }

void CradloMenuViewController::updateTable()
{
    mainTable_->removeAllRows();
    // Asked once per rebuild: a dock mode installed while the menu is open locks the two rows at
    // the next updateTable, not at once.
    const bool locked = installed_ && installed_();
    auto switchRow = [this](const char* label, const char* key, void (CradloMenuViewController::*changed)(bool)) {
        kit::SwitchedTableViewCell* cell =
            kit::SwitchedTableViewCell::cellWithText_defaultsKey(TrCradloMenuViewController(label), key, defaults_);
        // Connected after the cell is made, so a toggle during its construction does not reach the
        // change action.
        QObject::connect(cell->onOffSwitch(), &QAbstractButton::toggled, this,
                         [this, changed](bool on) { (this->*changed)(on); });
        mainTable_->addCell(cell);
        return cell;
    };
    auto plainRow = [this](const QString& label, const QString& detail) {
        auto* cell = new kit::KVTableViewCell(kit::KVTableViewCell::CellStyle::Value1);
        cell->setObjectName("MenuCell");
        cell->textLabel()->setText(label);
        cell->detailTextLabel()->setText(detail);
        cell->imageView()->clear();
        cell->setAccessoryType(kit::KVTableViewCell::kDisclosureIndicator);
        mainTable_->addCell(cell);
    };
    switchRow("Camera Setup Assistant", "AlwaysShowSetupAssistant", &CradloMenuViewController::setupAssistantChanged);
    plainRow(TrCradloMenuViewController("Quick Start Tutorial"), {});
    // A braced list is evaluated left to right, so Save Images becomes row 2 and Store Demo Mode
    // row 3, as in the enum. Both are disabled while the mode is installed.
    for (kit::SwitchedTableViewCell* cell :
         {switchRow("Save Images & Logs", "SaveCradloImages", &CradloMenuViewController::saveImagesChanged),
          switchRow("Store Demo Mode", "FakePlateSolve", &CradloMenuViewController::fakePlateSolveChanged)})
        kit::Utility::setCell_enabled(cell, !locked);
    plainRow(TrCradloMenuViewController("Location"), {});
    plainRow(TrCradloMenuViewController("Dock Telescope"),
             QString::fromStdString(CradloScopeModelName(defaults_).value_or("")));
    // removeAllRows dropped the selected cell, so the remembered row is selected on the new one;
    // -1 means nothing was chosen yet.
    if (selectedRow_ >= 0 && selectedRow_ < kRowCount) mainTable_->selectRow(selectedRow_);
}

// Refilled on showing because the lock state and the model name may have changed while the menu
// was hidden.
void CradloMenuViewController::showEvent(QShowEvent* event)
{
    kit::KVViewController::showEvent(event);
    updateTable();
}

void CradloMenuViewController::setUnavailableReason(const std::string& reason)
{
    reason_->setText(QString::fromStdString(reason));
    reason_->setVisible(!reason.empty());
}

// Climbs the parents to the nearest navigation controller and gives it the page. Without one the
// page is deleted, so callers must pass a heap object and not touch it afterwards.
void CradloMenuViewController::push(QWidget* page)
{
    for (QWidget* up = parentWidget(); up; up = up->parentWidget())
        if (auto* stack = dynamic_cast<ui::NavigationController*>(up)) {
            stack->pushViewController(page);
            return;
        }
    delete page;
}

void CradloMenuViewController::didSelectRow(int row)
{
    // Recorded before a page opens, so a rebuild made while that page is up can restore the
    // selection. Switch rows are recorded too but open nothing.
    selectedRow_ = row;
    switch (row) {
    case kQuickStartRow: {
        auto* pages = new help::QuickStartViewsController;
        pages->setWindowTitle(TrCradloMenuViewController("Quick Start"));
        push(pages);
        break;
    }
    case kLocationRow:
        // The editor is called on every selection, and push may delete what it returns, so it has
        // to hand over a page it does not keep.
        if (locationEditor) push(locationEditor());
        break;
    case kScopeModelRow: {
        auto* models = new kit::RadioButtonTableViewController;
        models->setWindowTitle(TrCradloMenuViewController("Dock Telescope"));
        models->needsDone = false;
        models->autoBack = true;
        QStringList names;
        const std::string current = CradloScopeModelName(defaults_).value_or("");
        // Stays unset when no listed model has the stored name, and the list then opens without a
        // choice.
        std::optional<int> chosen;
        for (int i = 0; i < CradloScopeModelCount(); ++i) {
            CradloScopeModelRow model;
            if (!CradloScopeModelAtIndex(i, &model)) continue;
            if (model.name == current) chosen = int(names.size());
            names << QString::fromStdString(model.name);
        }
        models->setTableItems(names);
        models->setSelectedIndexPath(chosen);
        models->setRadioButtonTableDelegate(this);
        push(models);
        break;
    }
    default: break;
    }
}

void CradloMenuViewController::itemPicked_fromTable(int row, kit::KVTableView*)
{
    CradloScopeModelRow model;
    if (CradloScopeModelAtIndex(row, &model)) defaults_.setString("CradloScopeModel", model.name);
    // Refills the menu so that the Dock Telescope row shows the new name.
    updateTable();
}

void CradloMenuViewController::dismiss()
{
    // Closes the window that contains the menu; a menu that is itself the top-level window stays
    // open.
    if (QWidget* top = window(); top && top != this) top->close();
}

void CradloMenuViewController::setupAssistantChanged(bool on) { defaults_.setBool("AlwaysShowSetupAssistant", on); }

void CradloMenuViewController::saveImagesChanged(bool on) { defaults_.setBool("SaveCradloImages", on); }

void CradloMenuViewController::fakePlateSolveChanged(bool on) { defaults_.setBool("FakePlateSolve", on); }

void CradloMenuViewController::showStatusMessagesChanged(bool on)
{
    defaults_.setBool("Unused_ShowStatusMessages", on);
}

void CradloMenuViewController::continualPlateSolveChanged(bool on)
{
    defaults_.setBool("Unused_ContinualPlateSolve", on);
    if (continualPlateSolveChangedHandler) continualPlateSolveChangedHandler(on);
}

void CradloMenuViewController::autoZoomChanged(bool on)
{
    defaults_.setBool("Unused_AutoZoom", on);
    if (autoZoomChangedHandler) autoZoomChangedHandler(on);
}

}  // namespace app
