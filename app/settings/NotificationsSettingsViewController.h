// The settings page of notifications: the quiet hours in which no local notification is
// scheduled (a check box and two times of day), the kinds of sky notifications scheduled, and
// whether the user accepts marketing messages. Every control writes its user default at once;
// leaving the page has the notification schedule made anew under what is stored.
#pragma once

#include "SettingsSubviewController.h"

#include <functional>

class QLabel;

namespace kit {
class KVCheckbox;
class KVDatePicker;
class KVTableViewCell;
class SwitchedTableViewCell;
}  // namespace kit

namespace fnd {
class UserDefaults;
}

namespace settings {

class NotificationsSettingsViewController : public SettingsSubviewController {
public:
    // The page reads and writes its rows in the settings store.
    explicit NotificationsSettingsViewController(fnd::UserDefaults& defaults, QWidget* parent = nullptr);

    // What leaving the page runs: the program's rebuild of the local notification schedule.
    static void setScheduleHandler(std::function<void()> handler);
    // Opts the push subscription of marketing messages in (true) or out; the program sets it
    // where a push service exists (none on this platform yet).
    static void setMarketingOptInHandler(std::function<void(bool)> handler);

    kit::KVCheckbox* doNotDisturbCheckbox() const { return checkbox_; }
    kit::KVDatePicker* startPicker() const { return start_; }
    kit::KVDatePicker* endPicker() const { return end_; }
    kit::SwitchedTableViewCell* planetsCell() const { return planets_; }
    kit::SwitchedTableViewCell* satellitesCell() const { return satellites_; }
    kit::SwitchedTableViewCell* marketingCell() const { return marketing_; }

    void doNotDisturbChanged();
    void timeChanged(kit::KVDatePicker* picker);
    void marketingMessagesChanged();
    // Loads the quiet-hours row from the user defaults.
    void updateDoNotDisturbTimes();

protected:
    void viewWillDisappear() override;

private:
    fnd::UserDefaults& defaults_;
    kit::KVCheckbox* checkbox_ = nullptr;
    kit::KVDatePicker* start_ = nullptr;
    kit::KVDatePicker* end_ = nullptr;
    kit::SwitchedTableViewCell* planets_ = nullptr;
    kit::SwitchedTableViewCell* satellites_ = nullptr;
    kit::SwitchedTableViewCell* marketing_ = nullptr;
};

}  // namespace settings
