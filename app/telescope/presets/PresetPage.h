// A page of the preset wizard made in this folder: the wizard's screen base with the program's
// hooks (PresetScreenHooks), the device and check-now rows at the top of the table, and the busy
// state of a check: while one runs the back action is off and the check-now button reads
// "Cancel", which drops the outcome when it arrives. A check that outlasts the deadline ends as
// timed out.
#pragma once

#include "EquipmentSettingsEditViewController.h"
#include "PresetScreenHooks.h"

#include <functional>

class QLabel;

namespace kit {
class KVTextField;
}

namespace app {

class PresetPage : public EquipmentSettingsEditViewController {
public:
    PresetPage(EquipmentSettings::Ptr preset, PresetScreenHooks hooks, QWidget* parent = nullptr);

    const PresetScreenHooks& hooks() const { return hooks_; }

    // Checks: whether one runs, and cancelling it (its outcome is then dropped).
    bool checking() const { return checking_; }
    void cancelCheck();
    void setCheckTimeout(double seconds) { setCheckDeadline(seconds); }

    // The last step: saves the preset, returns to the preset list and tells the chart screen that
    // the presets changed (it re-resolves its selection).
    void savePresetAndReturnToList();
    // Puts a page on this page's navigation stack; false when the page is on none.
    bool pushPage(QWidget* page);
    // A text-field row: the label, the field (of the given width) as the accessory.
    kit::KVTableViewCell* makeTFCell(const QString& label, int width, kit::KVTextField** field);
    // Paints a label of the page's own rows in the rows' text colour.
    static void paintLabel(QLabel* label);

    void viewWillAppear() override;
    void applyTheme() override;
    // Through the hooks' alerts.
    void showAlert(const QString& title, const QString& message) const override;

protected:
    // Runs work off the main thread (startCheck) in the busy state; the returned function runs
    // on the main loop and ends the busy state itself (setChecking(false)).
    void runCheck(std::function<std::function<void()>()> work);
    // The busy state: back action and navigation off, activity shown, the button cancels.
    virtual void setChecking(bool checking);
    // Called when the user cancels a running check (after the state went back to idle).
    virtual void checkCancelled() {}
    // Called when a check ran out of time: as a cancel, with the time-out's text.
    virtual void checkTimedOut();
    virtual void checkNowTapped() {}
    // Rebuilds the table's rows; pages add theirs after the two rows of section 0.
    virtual void reloadData() = 0;
    // The header label's text as the first section's title, then the device and check-now rows.
    void addStatusRows();
    // The device row's fields shown as caption and value.
    void setDeviceValues(const QString& type, const QString& mount);

    PresetScreenHooks hooks_;

private:
    bool checking_ = false;
};

}  // namespace app
