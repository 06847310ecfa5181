// The events finder's main filter page, "Filter Events": where events must be visible from (the
// current location or anywhere), which kinds of events are searched, each kind's row opening its
// detail page, and Reset. Every row writes its user-defaults key at once; nothing else changes
// until the finder searches again. The page always edits the finder's own (unsuffixed) keys.
#pragma once

#include "EventSearchConfiguration.h"
#include "SettingsSubviewController.h"

#include <string>

class QAction;

namespace fnd {
class UserDefaults;
}

namespace kit {
class CheckboxTableViewCell;
class KVTableView;
class RadioButtonTableViewCell;
}  // namespace kit

namespace events {

class EventsFinderSettingsSubviewController;

class EventsFinderSettingsViewController : public settings::SettingsSubviewController, public EventSearchConfiguration {
public:
    // The page edits the filters in the given settings store.
    explicit EventsFinderSettingsViewController(fnd::UserDefaults& defaults, QWidget* parent = nullptr);

    // Reset: the filters as resetFilters() stores them; the rows follow.
    void resetFiltersTouched();
    void doneTouched();
    // Picks a row as the user does: a visibility row stores its choice, a kind's row opens its
    // detail page.
    void selectRow(int row);

    kit::RadioButtonTableViewCell* currentLocationCell() const { return currentLocation_; }
    kit::RadioButtonTableViewCell* fromAnywhereCell() const { return fromAnywhere_; }
    // The check box row of a main-page key; null for another key.
    kit::CheckboxTableViewCell* cellForKey(const std::string& key) const;
    QAction* resetAction() const { return reset_; }

    // A section header of the filter pages: the title in upper case, 18 points.
    static void addFilterSectionHeader(kit::KVTableView* table, const char* title);

protected:
    void viewWillAppear() override;
    void viewWillDisappear() override;

private:
    void setVisibleAnywhere(bool anywhere);
    void showVisibility();

    kit::RadioButtonTableViewCell* currentLocation_ = nullptr;
    kit::RadioButtonTableViewCell* fromAnywhere_ = nullptr;
    std::vector<std::pair<std::string, kit::CheckboxTableViewCell*>> kinds_;
    QAction* reset_;
    fnd::UserDefaults& defaults_;
};

}  // namespace events
