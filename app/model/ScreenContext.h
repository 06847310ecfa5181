// What the program hands a screen folder when it registers the folder's screens in the screen
// directory: the chart model and the application delegate the screens work on, the user's
// profile and the settings store. Everything is borrowed from the program and outlives the
// registration; an opener keeps what it needs by reference, never the context itself.
#pragma once

namespace fnd {
class UserDefaults;
}

namespace app {

class ChartModel;
class UserProfile;
class ZenitharaAppDelegate;

struct ScreenContext {
    ChartModel& model;
    ZenitharaAppDelegate& delegate;
    UserProfile& profile;
    fnd::UserDefaults& defaults;
};

}  // namespace app
