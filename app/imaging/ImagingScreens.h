// Joining the imaging screens to the program: the toolbar's and menu's "Gallery" opens the photo
// gallery, whose pictures open their detail screens; "imagingSchedules" (the main menu's and the
// menu bar's "Imaging Schedules") opens the user's schedules, whose targets open their imaging
// settings over the chart the provider gives.
#pragma once

#include <functional>

class CSkyChart;

namespace fnd {
class UserDefaults;
}

namespace app {

class ScreenDirectory;

class ChartViewController;
class UserProfile;
class ZenitharaAppDelegate;

// The imaging screens work on the chart of the controller the function gives (null before there
// is one) and on the profile's images and schedules, plate solve with the service the settings
// name, and show the delegate's activity indicator and connection state.
void JoinImagingScreens(ScreenDirectory& screens, std::function<ChartViewController*()> controller,
                        ZenitharaAppDelegate& delegate, UserProfile& profile, fnd::UserDefaults& defaults);
// Takes back the hooks into the chart and the delegate (before they go).
void LeaveImagingScreens();

}  // namespace app
