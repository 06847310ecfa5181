// Joins the published sky events' screens to the screen directory: the special events list (the
// main and Observe menus), the featured event (the chart's special-event button) and the eclipse
// page; and opens a published event by its identifier (URL commands).
#pragma once

#include <functional>
#include <memory>
#include <string>

class CSkyChart;
class QWidget;

namespace app {
class ChartModel;
class DeviceLocator;
class ZenitharaAppDelegate;
class SavedSkyEvent;
class ScreenDirectory;
class UserProfile;
}  // namespace app

namespace events {

// The screens open event screens on the user's profile and the main chart's model (both
// borrowed).
void JoinSkyEventScreens(app::ScreenDirectory& screens, app::UserProfile& profile, app::ChartModel* mainChart);
// "Use Device Location" of the saved event screens made from now on asks the locator for the
// machine's position (disabled with the locator's reason when it has none); null lets go.
void JoinDeviceLocation(app::DeviceLocator* locator);
// The saved event screens made from now on compute for the observer of the chart the function
// gives and time their sound notifications with the delegate's; an empty function and a null
// delegate let go.
void JoinEventSources(std::function<CSkyChart*()> chart, app::ZenitharaAppDelegate* delegate);

// The event's own screen over from: the saved sky event screen for an event with a map, the event
// detail screen for any other, and the special events list without an event.
void ShowSavedSkyEvent(app::UserProfile& profile, app::ChartModel* mainChart, QWidget* from,
                       std::shared_ptr<app::SavedSkyEvent> event);
// Reads the published event of the identifier, or the featured event when the identifier is
// empty, and shows it as ShowSavedSkyEvent does; an unknown record, no featured event or a failed
// read ends in the special events list. Returns at once; the screen opens on the main loop.
void ShowFeaturedEvent(app::UserProfile& profile, app::ChartModel* mainChart, QWidget* from,
                       const std::string& identifier);
// The featured event, or the built-in most recent eclipse when there is none; never the list.
void ShowFeaturedEventInItsOwnView(app::UserProfile& profile, app::ChartModel* mainChart, QWidget* from);

}  // namespace events
