/*
 * Builds a page of two switches from the stored settings and writes their states back when the
 * page is hidden. The switches hold the edits until then, and the hooks tell the rest of the
 * program afterwards.
 */
#include "ScopeSettingsViewController.h"

#include <KVTableView.h>
#include <Settings.h>
#include <SwitchedTableViewCell.h>

#include <QCoreApplication>

namespace app {

ScopeSettingsViewController::ScopeSettingsViewController(Settings& settings, Hooks hooks, QWidget* parent)
    : kit::SettingsSubviewTableController(parent), settings_(settings), hooks_(std::move(hooks))
{
    setHelpFilename("Scope Settings.html");
    setWindowTitle(QCoreApplication::translate("ScopeSettingsViewController", "Scope Settings"));
    tiltToSlewCell_ = kit::SwitchedTableViewCell::cellWithText_state(
        QCoreApplication::translate("ScopeSettingsViewController", "Tilt Device to Slew"), settings_.scopeTiltToSlew);
    logfileCell_ = kit::SwitchedTableViewCell::cellWithText_state(
        QCoreApplication::translate("ScopeSettingsViewController", "Save Log File"), settings_.scopeSaveLog);
    tableView()->addCell(tiltToSlewCell_);
    tableView()->addCell(logfileCell_);
}

void ScopeSettingsViewController::viewWillDisappear()
{
    settings_.scopeSaveLog = logfileCell_->checked();
    const bool tilt = tiltToSlewCell_->checked();
    // Comparing with the stored flag keeps a repeated closing step from announcing the same change
    // twice. The flag is stored before the hook runs, so the hook already finds the new value in
    // the settings.
    if (tilt != settings_.scopeTiltToSlew) {
        settings_.scopeTiltToSlew = tilt;
        if (hooks_.telescopeOpen && hooks_.telescopeOpen() && hooks_.tiltToSlewChanged) hooks_.tiltToSlewChanged();
    }
    if (hooks_.updateSettingsViewController) hooks_.updateSettingsViewController();
}

void ScopeSettingsViewController::hideEvent(QHideEvent* event)
{
    kit::SettingsSubviewTableController::hideEvent(event);
    viewWillDisappear();
}

}  // namespace app
