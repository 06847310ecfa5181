// The events finder's filter detail pages: one check box row per filter key, each writing its key
// as soon as it is toggled. Every key is the page's key name with the page's key suffix appended
// (the finder leaves the suffix unset, so its pages edit the finder's own keys). The pages are
// described by tables of sections and rows; the five pages differ only in those tables.
#pragma once

#include "SettingsSubviewController.h"

#include <optional>
#include <string>
#include <vector>

namespace fnd {
class UserDefaults;
}

namespace kit {
class CheckboxTableViewCell;
}

namespace events {

class EventsFinderSettingsSubviewController : public settings::SettingsSubviewController {
public:
    struct Row {
        const char* caption;
        const char* key;
        int indentation = 0;
    };
    struct Section {
        const char* title;
        std::vector<Row> rows;
    };

    const std::optional<std::string>& prefsSuffix() const { return prefsSuffix_; }
    // Set by the page's creator before the page is shown; the rows are bound when it is first
    // shown.
    void setPrefsSuffix(std::optional<std::string> suffix) { prefsSuffix_ = std::move(suffix); }
    // The key with the suffix appended, or the key itself without a suffix.
    std::string prefsKeyWithKey(const std::string& key) const;

    // The row bound to the key (without suffix); null when the page has none.
    kit::CheckboxTableViewCell* cellForKey(const std::string& key) const;

protected:
    EventsFinderSettingsSubviewController(const char* title, std::vector<Section> sections, fnd::UserDefaults& defaults,
                                          QWidget* parent);
    void viewWillAppear() override;

private:
    void buildRows();

    std::vector<Section> sections_;
    fnd::UserDefaults& defaults_;
    std::optional<std::string> prefsSuffix_;
    std::vector<std::pair<std::string, kit::CheckboxTableViewCell*>> cells_;
};

class EventsFinderLunarPhaseSettingsViewController : public EventsFinderSettingsSubviewController {
public:
    explicit EventsFinderLunarPhaseSettingsViewController(fnd::UserDefaults& defaults, QWidget* parent = nullptr);
};

class EventsFinderSolsticeEquinoxSettingsViewController : public EventsFinderSettingsSubviewController {
public:
    explicit EventsFinderSolsticeEquinoxSettingsViewController(fnd::UserDefaults& defaults, QWidget* parent = nullptr);
};

class EventsFinderEclipsesSettingsViewController : public EventsFinderSettingsSubviewController {
public:
    explicit EventsFinderEclipsesSettingsViewController(fnd::UserDefaults& defaults, QWidget* parent = nullptr);
};

class EventsFinderPlanetaryMoonSettingsViewController : public EventsFinderSettingsSubviewController {
public:
    explicit EventsFinderPlanetaryMoonSettingsViewController(fnd::UserDefaults& defaults, QWidget* parent = nullptr);
};

class EventsFinderPlanetarySettingsViewController : public EventsFinderSettingsSubviewController {
public:
    explicit EventsFinderPlanetarySettingsViewController(fnd::UserDefaults& defaults, QWidget* parent = nullptr);
};

}  // namespace events
