// The scope settings page: "Tilt Device to Slew" (the control panel's pads become tilt pads) and
// "Save Log File" (a log of the telescope communication). The switches are read when the page
// closes: the log flag is stored; a changed tilt flag is stored and, while the telescope is open,
// the control panel re-lays its pads in the new mode.
#pragma once

#include <SettingsSubviewTableController.h>

#include <functional>

namespace kit {
class SwitchedTableViewCell;
}

namespace app {

class Settings;

class ScopeSettingsViewController : public kit::SettingsSubviewTableController {
public:
    struct Hooks {
        std::function<bool()> telescopeOpen;
        std::function<void()> tiltToSlewChanged;  // the control panel's
        std::function<void()> updateSettingsViewController;  // the settings root's refresh
    };
    // The settings are borrowed and outlive the page.
    ScopeSettingsViewController(Settings& settings, Hooks hooks, QWidget* parent = nullptr);

    kit::SwitchedTableViewCell* tiltToSlewCell() const { return tiltToSlewCell_; }
    kit::SwitchedTableViewCell* logfileCell() const { return logfileCell_; }
    // The closing step: stores the switches' states.
    void viewWillDisappear();

protected:
    void hideEvent(QHideEvent* event) override;

private:
    Settings& settings_;
    Hooks hooks_;
    kit::SwitchedTableViewCell* tiltToSlewCell_;
    kit::SwitchedTableViewCell* logfileCell_;
};

}  // namespace app
