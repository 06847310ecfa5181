/*
 * Builds the check box pages for the finder's filters from tables of sections and rows. Each
 * concrete page only hands its title and table to the shared base, which stores them and makes no
 * row until viewWillAppear. buildRows then walks the table in order, binds a check box to each
 * full preference key and records it in cells_ under the bare key, where cellForKey finds it. A
 * suffix must therefore be set before the first appearance: later changes alter what
 * prefsKeyWithKey returns but not the rows already bound.
 */
#include "EventsFinderSettingsSubviewController.h"

#include "CheckboxTableViewCell.h"
#include "EventsFinderSettingsViewController.h"
#include "KVTableView.h"
#include "SettingsPages.h"
#include "UserDefaults.h"

namespace events {

std::string EventsFinderSettingsSubviewController::prefsKeyWithKey(const std::string& key) const
{
    // With the suffix "_2", "ShowEventsEclipsesSolar" becomes "ShowEventsEclipsesSolar_2". A
    // suffix that is set but empty gives the same key as no suffix.
    return prefsSuffix_ ? key + *prefsSuffix_ : key;
}

// Only stores the table, since the suffix can't be known while the page is being constructed. The
// defaults are held by reference and must outlive the page.
EventsFinderSettingsSubviewController::EventsFinderSettingsSubviewController(const char* title,
                                                                             std::vector<Section> sections,
                                                                             fnd::UserDefaults& defaults,
                                                                             QWidget* parent)
    : settings::SettingsSubviewController(parent), sections_(std::move(sections)), defaults_(defaults)
{
    setWindowTitle(settings::L(title));
    setWantsDone(false);
}

void EventsFinderSettingsSubviewController::viewWillAppear()
{
    // The rows are made once, when the page first comes on screen: the suffix is known by then.
    if (cells_.empty()) buildRows();
}

void EventsFinderSettingsSubviewController::buildRows()
{
    kit::KVTableView* table = tableView();
    // Table order is screen order: a section's header goes in first, then its rows beneath it.
    for (const Section& section : sections_) {
        EventsFinderSettingsViewController::addFilterSectionHeader(table, section.title);
        for (const Row& row : section.rows) {
            // The caption passes through settings::L, while the key is used as it stands, so the
            // words shown can change without touching stored settings.
            auto* cell = kit::CheckboxTableViewCell::cellWithText_defaultsKey(settings::L(row.caption),
                                                                              prefsKeyWithKey(row.key), defaults_);
            // The object name is the bare key, so it stays the same whatever suffix the page has.
            cell->setObjectName(row.key);
            cell->setSelectionStyle(kit::KVTableViewCell::SelectionStyle::None);
            if (row.indentation) cell->setIndentationLevel(row.indentation);
            table->addCell(cell);
            // Also the bare key: callers of cellForKey never need to know the suffix. The
            // non-empty list is what stops viewWillAppear from adding the rows again.
            cells_.emplace_back(row.key, cell);
        }
    }
}

// A linear search over the few rows of a page. Before the page has first appeared cells_ is empty,
// so the result is null even for a key in the table.
kit::CheckboxTableViewCell* EventsFinderSettingsSubviewController::cellForKey(const std::string& key) const
{
    for (const auto& [name, cell] : cells_)
        if (name == key) return cell;
    return nullptr;
}

// One section of four phases. The key strings name stored settings: altering one here would leave
// the value saved under the old name unread by this page.
EventsFinderLunarPhaseSettingsViewController::EventsFinderLunarPhaseSettingsViewController(fnd::UserDefaults& defaults,
                                                                                           QWidget* parent)
    : EventsFinderSettingsSubviewController("Lunar Phases",
                                            {{"Show",
                                              {{"New Moon", "ShowMoonEventsNewMoon"},
                                               {"First Quarter", "ShowMoonEventsFirstQuarterMoon"},
                                               {"Full Moon", "ShowMoonEventsFullMoon"},
                                               {"Last Quarter", "ShowMoonEventsLastQuarterMoon"}}}},
                                            defaults, parent)
{
    setObjectName("EventsFinderLunarPhaseSettingsViewController");
}

// The four rows follow the order of the year, March to December. The order affects only the
// display, since rows are looked up by key.
EventsFinderSolsticeEquinoxSettingsViewController::EventsFinderSolsticeEquinoxSettingsViewController(
    fnd::UserDefaults& defaults, QWidget* parent)
    : EventsFinderSettingsSubviewController("Solstice and Equinox",
                                            {{"Show",
                                              {{"March Equinox", "ShowSolsticeEquinoxEventsMarchEquinox"},
                                               {"June Solstice", "ShowSolsticeEquinoxEventsJuneSolstice"},
                                               {"September Equinox", "ShowSolsticeEquinoxEventsSeptemberEquinox"},
                                               {"December Solstice", "ShowSolsticeEquinoxEventsDecemberSolstice"}}}},
                                            defaults, parent)
{
    setObjectName("EventsFinderSolsticeEquinoxSettingsViewController");
}

// The indent of 1 sets three kinds under Lunar Eclipses and four under Solar Eclipses. It is only
// a matter of layout here: nothing in the page ties a parent's check box to those below it, and
// each row has its own key. Partial and Total occur twice as captions, so only the key tells such
// rows apart.
EventsFinderEclipsesSettingsViewController::EventsFinderEclipsesSettingsViewController(fnd::UserDefaults& defaults,
                                                                                       QWidget* parent)
    : EventsFinderSettingsSubviewController("Lunar & Solar Eclipses",
                                            {{"Show",
                                              {{"Lunar Eclipses", "ShowEventsEclipsesLunar"},
                                               {"Penumbral", "ShowEventsEclipsesLunarPenumbral", 1},
                                               {"Partial", "ShowEventsEclipsesLunarPartial", 1},
                                               {"Total", "ShowEventsEclipsesLunarTotal", 1},
                                               {"Solar Eclipses", "ShowEventsEclipsesSolar"},
                                               {"Partial", "ShowEventsEclipsesSolarPartial", 1},
                                               {"Total", "ShowEventsEclipsesSolarTotal", 1},
                                               {"Annular", "ShowEventsEclipsesSolarAnnular", 1},
                                               {"Hybrid", "ShowEventsEclipsesSolarHybrid", 1}}}},
                                            defaults, parent)
{
    setObjectName("EventsFinderEclipsesSettingsViewController");
}

// Two sections, one for the kinds of event and one for the planets whose moons are meant. Their
// nine rows share one flat cells_ list, so a key must be unique across the whole page, not just
// within its section.
EventsFinderPlanetaryMoonSettingsViewController::EventsFinderPlanetaryMoonSettingsViewController(
    fnd::UserDefaults& defaults, QWidget* parent)
    : EventsFinderSettingsSubviewController("Planetary Moon Events",
                                            {{"Show",
                                              {{"Shadow Transits", "ShowPlanetaryMoonEventsShadowTransits"},
                                               {"Transits", "ShowPlanetaryMoonEventsTransits"},
                                               {"Occultations", "ShowPlanetaryMoonEventsOccultations"},
                                               {"Eclipses", "ShowPlanetaryMoonEventsEclipses"}}},
                                             {"Moons",
                                              {{"Martian Moons", "ShowPlanetaryMoonEventsMartian"},
                                               {"Jovian Moons", "ShowPlanetaryMoonEventsJovian"},
                                               {"Saturnian Moons", "ShowPlanetaryMoonEventsSaturnian"},
                                               {"Uranian Moons", "ShowPlanetaryMoonEventsUranian"},
                                               {"Neptunian Moons", "ShowPlanetaryMoonEventsNeptunian"}}}},
                                            defaults, parent)
{
    setObjectName("EventsFinderPlanetaryMoonSettingsViewController");
}

// Four kinds of event and eight targets, twelve rows in all. The target keys begin with
// "ShowPlanetaryEventTarget", without the plural s of the "ShowPlanetaryEvents" keys above them,
// so a new row has to follow the prefix of its own section.
EventsFinderPlanetarySettingsViewController::EventsFinderPlanetarySettingsViewController(fnd::UserDefaults& defaults,
                                                                                         QWidget* parent)
    : EventsFinderSettingsSubviewController("Planetary Events",
                                            {{"Show",
                                              {{"Solar Transits", "ShowPlanetaryEventsSolarTransits"},
                                               {"Greatest Elongations", "ShowPlanetaryEventsGreatestElongations"},
                                               {"Solar Conjunctions", "ShowPlanetaryEventsSolarConjunctions"},
                                               {"Oppositions", "ShowPlanetaryEventsOppositions"}}},
                                             {"Target",
                                              {{"Mercury", "ShowPlanetaryEventTargetMercury"},
                                               {"Venus", "ShowPlanetaryEventTargetVenus"},
                                               {"Mars", "ShowPlanetaryEventTargetMars"},
                                               {"Jupiter", "ShowPlanetaryEventTargetJupiter"},
                                               {"Saturn", "ShowPlanetaryEventTargetSaturn"},
                                               {"Uranus", "ShowPlanetaryEventTargetUranus"},
                                               {"Neptune", "ShowPlanetaryEventTargetNeptune"},
                                               {"Pluto", "ShowPlanetaryEventTargetPluto"}}}},
                                            defaults, parent)
{
    setObjectName("EventsFinderPlanetarySettingsViewController");
}

}  // namespace events
