/*
 * Runs the finder's main filter page: two radio rows for visibility, a check box per kind of
 * event, and a Reset action. The radio rows are two views of one stored flag, so changes go to the
 * defaults first and showVisibility then reads them back. A selected kind row opens its detail
 * page through the factory in KindRows, which kinds_ matches index by index. Reset sits in the
 * navigation bar only while this page is showing.
 */
#include "EventsFinderSettingsViewController.h"

#include "CheckboxTableViewCell.h"
#include "EventsFinderSettingsSubviewController.h"
#include "KVTableView.h"
#include "NavigationController.h"
#include "RadioButtonTableViewCell.h"
#include "SettingsPages.h"
#include "UserDefaults.h"

#include <QAction>
#include <QLabel>
#include <QToolBar>

#include <functional>

namespace events {

namespace {

constexpr const char* kVisibleAnywhere = "ShowEventsVisibleAnywhere";
constexpr int kHeaderPixelSize = 18;

// One row of the Event Types section; the key serves as preference key, object name and lookup
// name.
struct KindRow {
    const char* caption;
    const char* key;
    // The kind's detail page; none for a kind without one.
    std::function<EventsFinderSettingsSubviewController*(fnd::UserDefaults&)> page;
};

// Built once, on the first call. The constructor fills kinds_ in this order, and selectRow uses a
// position in kinds_ as an index here, so the two must stay in step. A nullptr page becomes an
// empty function, which tests false: that row gets no chevron and opens nothing.
const std::vector<KindRow>& KindRows()
{
    static const std::vector<KindRow> kRows = {
        {"Lunar Phase", "ShowEventsLunarPhase",
         [](fnd::UserDefaults& defaults) { return new EventsFinderLunarPhaseSettingsViewController(defaults); }},
        {"Solstice and Equinox", "ShowEventsSolsticeEquinox",
         [](fnd::UserDefaults& defaults) { return new EventsFinderSolsticeEquinoxSettingsViewController(defaults); }},
        {"Lunar & Solar Eclipses", "ShowEventsLunarSolarEclipses",
         [](fnd::UserDefaults& defaults) { return new EventsFinderEclipsesSettingsViewController(defaults); }},
        {"Planetary Moon Events", "ShowEventsPlanetaryMoon",
         [](fnd::UserDefaults& defaults) { return new EventsFinderPlanetaryMoonSettingsViewController(defaults); }},
        {"Planetary Events", "ShowEventsPlanetary",
         [](fnd::UserDefaults& defaults) { return new EventsFinderPlanetarySettingsViewController(defaults); }},
        {"Jupiter GRS Transits", "ShowEventsJupiterGRS", nullptr},
        {"Meteor Events", "ShowEventsMeteor", nullptr},
    };
    return kRows;
}

}  // namespace

// Shared with the detail pages, which gives their headers the same size.
void EventsFinderSettingsViewController::addFilterSectionHeader(kit::KVTableView* table, const char* title)
{
    table->setSectionHeaderPixelSize(table->addSectionHeader(settings::L(title)), kHeaderPixelSize);
}

EventsFinderSettingsViewController::EventsFinderSettingsViewController(fnd::UserDefaults& defaults, QWidget* parent)
    : settings::SettingsSubviewController(parent), defaults_(defaults)
{
    setObjectName("EventsFinderSettingsViewController");
    setWindowTitle(settings::L("Filter Events"));
    setWantsDone(false);
    // Comes before the flag is read and the check boxes are bound, so both start from whatever it
    // stores.
    initializeUserDefaults(defaults_);

    kit::KVTableView* table = tableView();
    addFilterSectionHeader(table, "Event Visibility");
    const bool anywhere = defaults_.boolForKey(kVisibleAnywhere);
    currentLocation_ = kit::RadioButtonTableViewCell::cellWithText_checked(settings::L("Current Location"), !anywhere);
    currentLocation_->setObjectName("currentLocation");
    fromAnywhere_ = kit::RadioButtonTableViewCell::cellWithText_checked(settings::L("From anywhere"), anywhere);
    fromAnywhere_->setObjectName("fromAnywhere");
    table->addCell(currentLocation_);
    table->addCell(fromAnywhere_);

    addFilterSectionHeader(table, "Event Types");
    for (const KindRow& kind : KindRows()) {
        auto* cell =
            kit::CheckboxTableViewCell::cellWithText_defaultsKey(settings::L(kind.caption), kind.key, defaults_);
        cell->setObjectName(kind.key);
        if (kind.page) cell->setAccessoryType(kit::KVTableViewCell::kDisclosureIndicator);
        table->addCell(cell);
        kinds_.emplace_back(kind.key, cell);
    }
    table->setRowSelectedHandler([this](int row) { selectRow(row); });

    reset_ = new QAction(settings::L("Reset"), this);
    reset_->setObjectName("resetButton");
    // With the page as context object, Qt drops the connection when the page is destroyed.
    connect(reset_, &QAction::triggered, this, [this] { resetFiltersTouched(); });
}

kit::CheckboxTableViewCell* EventsFinderSettingsViewController::cellForKey(const std::string& key) const
{
    for (const auto& [name, cell] : kinds_)
        if (name == key) return cell;
    return nullptr;
}

// Sorts the selection by cell, not by row number, as headers and radio rows share the table with
// the kinds. Selecting Lunar & Solar Eclipses matches kinds_[2], so KindRows()[2] makes the
// eclipses page.
void EventsFinderSettingsViewController::selectRow(int row)
{
    kit::KVTableViewCell* cell = tableView()->cellAtRow(row);
    if (!cell) return;
    if (cell == currentLocation_ || cell == fromAnywhere_) {
        setVisibleAnywhere(cell == fromAnywhere_);
        return;
    }
    for (size_t i = 0; i < kinds_.size(); i++) {
        if (kinds_[i].second != cell) continue;
        // No suffix: the detail pages edit the finder's own keys.
        if (const auto& page = KindRows()[i].page) {
            EventsFinderSettingsSubviewController* detail = page(defaults_);
            // The page was made without a parent, so when the push is refused nothing else would
            // delete it.
            if (!pushPage(detail)) delete detail;
        }
        return;
    }
}

void EventsFinderSettingsViewController::setVisibleAnywhere(bool anywhere)
{
    defaults_.setBool(kVisibleAnywhere, anywhere);
    defaults_.synchronize();
    showVisibility();
}

void EventsFinderSettingsViewController::showVisibility()
{
    // Both buttons are set from the one flag, so exactly one is checked.
    const bool anywhere = defaults_.boolForKey(kVisibleAnywhere);
    currentLocation_->setChecked(!anywhere);
    fromAnywhere_->setChecked(anywhere);
}

void EventsFinderSettingsViewController::resetFiltersTouched()
{
    // Must come first: the lines below read the stored values back.
    resetFilters(defaults_);
    // The rows on screen show what Reset stored.
    showVisibility();
    for (const auto& [key, cell] : kinds_) cell->setChecked(defaults_.boolForKey(key));
}

void EventsFinderSettingsViewController::doneTouched() { dismiss(); }

// The bar belongs to the stack, which other pages share, so the action is added on each appearance
// and taken out again on leaving. Outside a navigation stack the cast gives null and nothing is
// added.
void EventsFinderSettingsViewController::viewWillAppear()
{
    if (auto* stack = dynamic_cast<ui::NavigationController*>(navigationStack()))
        stack->navigationBar()->addAction(reset_);
}

void EventsFinderSettingsViewController::viewWillDisappear()
{
    // Only takes the action off the bar; reset_ remains the page's child, ready for the next
    // appearance.
    if (auto* stack = dynamic_cast<ui::NavigationController*>(navigationStack()))
        stack->navigationBar()->removeAction(reset_);
}

}  // namespace events
