// The equipment and indicator screens joined to the program: the Observe menu's "Scope Display"
// and "My Equipment" open them in a window of their own that they close themselves.
#pragma once

namespace app {
class ChartModel;
class ScreenDirectory;
class UserProfile;
}  // namespace app

namespace equipment {

// Sets the two openers, and reads back the model's settings when the program ended during a live
// field rotation (the chart screen is up by then).
void JoinScreens(app::ScreenDirectory& screens, app::ChartModel& model, app::UserProfile& profile);
void LeaveScreens(app::ScreenDirectory& screens);

}  // namespace equipment
