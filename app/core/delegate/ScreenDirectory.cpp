/*
 * Keeps a list of screens looked up by key, where an entry counts as available once it holds a
 * non-empty opener. The constructor fills in keys and titles without openers, and setOpener joins
 * the functions later. Both open and describe apply the same availability test, so a button is
 * enabled just when open would have something to run at that moment.
 */
#include "ScreenDirectory.h"

#include "Localized.h"

#include <QAbstractButton>

namespace app {

ScreenDirectory& ScreenDirectory::shared()
{
    // Built on the first call, which is also when the titles are translated; they are not
    // translated again later.
    static ScreenDirectory directory;
    return directory;
}

ScreenDirectory::ScreenDirectory()
{
    // A key must appear once, as find returns the first match; titles may repeat, as Galaxy View
    // does.
    const std::pair<const char*, const char*> screens[] = {
        {"search", "Search"},
        {"objectInfo", "Object Info"},
        {"tonight", "Tonight"},
        {"calendar", "Calendar"},
        {"settings", "Settings"},
        {"notificationsSettings", "Notifications"},
        {"dateAndTimeSettings", "Date and Time"},
        {"help", "Help"},
        {"quickStart", "Quick Start"},
        {"eventsFinder", "Event Finder"},
        {"planner", "Planner"},
        {"imagingSchedules", "Imaging Schedules"},
        {"tonightsSchedule", "Tonight's Schedule"},
        {"observingLists", "Observing Lists"},
        {"observingList", "Observing List"},
        {"objectList", "Object List"},
        {"galaxyView", "Galaxy View"},
        {"highlightedListGalaxyView", "Galaxy View"},
        {"graphView", "Graphing Tool"},
        {"observingListPicker", "Observing Lists"},
        {"observations", "Observations"},
        {"selectionObservations", "Show Observations"},
        {"observingSessions", "Observing Sessions"},
        {"observingSites", "Observing Sites"},
        {"scopeDisplay", "Scope Display"},
        {"telescopeMountConfiguration", "Telescope Mount Configuration"},
        {"myEquipment", "My Equipment"},
        {"specialEvents", "Special Events"},
        {"featuredEvent", "Featured Event"},
        {"observingConditions", "Observing Conditions"},
        {"scopeControls", "Scope Controls"},
        {"focuser", "Focuser"},
        {"savedSettings", "Saved Settings"},
        {"eclipse", "Eclipse"},
        {"apolloMissions", "Apollo Missions"},
        {"portal", "Orbitra"},
        {"relayo", "Relayo"},
        {"followRelayo", "Follow a Relayo"},
        {"coview", "Coview"},
        {"toolbarOrder", "Configure Toolbar"},
        {"timeFlow", "Time Flow"},
        {"timePanel", "Time and Date"},
        {"compass", "Compass"},
        {"centerSelection", "Center"},
        {"selectionMenu", "Selection"},
        {"halcyonCamera", "Halcyon Camera"},
        {"photoGallery", "Gallery"},
        {"cameraControl", "Camera Control"},
        {"importImages", "Import Images"},
    };
    for (const auto& [key, title] : screens) entries_.push_back({key, Localized(title), nullptr});
}

// The pointer leads into entries_, so it must not be kept across a setOpener call that adds an
// entry and may move the storage.
ScreenDirectory::Entry* ScreenDirectory::find(const std::string& key)
{
    for (Entry& e : entries_)
        if (e.key == key) return &e;
    return nullptr;
}

const ScreenDirectory::Entry* ScreenDirectory::entry(const std::string& key) const
{
    return const_cast<ScreenDirectory*>(this)->find(key);
}

// A known key keeps its title and position while its opener is replaced; an empty opener makes it
// unavailable again. An unknown key is appended with itself as the title: "accountSettings",
// absent from the constructor's table, would get that very word.
void ScreenDirectory::setOpener(const std::string& key, Opener opener)
{
    if (Entry* e = find(key))
        e->opener = std::move(opener);
    else
        entries_.push_back({key, QString::fromStdString(key), std::move(opener)});
}

bool ScreenDirectory::isAvailable(const std::string& key) const
{
    const Entry* e = entry(key);
    return e && e->opener;
}

bool ScreenDirectory::open(const std::string& key, QWidget* from) const
{
    const Entry* e = entry(key);
    if (!e || !e->opener) return false;
    // Counted before the opener runs, so an opener that reads the counts finds its own call
    // included.
    ++openCounts_[key];
    e->opener(from);
    return true;
}

QString ScreenDirectory::unavailableTooltip(const QString& title)
{
    return Localized("%1 is not available yet.").arg(title);
}

// Sets the button once from the present state, so it must be called again after a later setOpener.
// For an unknown key the tooltip names the key itself.
void ScreenDirectory::describe(QAbstractButton& button, const std::string& key) const
{
    const Entry* e = entry(key);
    const bool available = e && e->opener;
    button.setEnabled(available);
    button.setToolTip(available ? QString() : unavailableTooltip(e ? e->title : QString::fromStdString(key)));
}

}  // namespace app
