// The observing-conditions pages the program joins to the screen directory: the Observe menu's
// "Observing Conditions" opens them empty, so that they fetch the forecast themselves.
#pragma once

#include <functional>

class CSkyChart;

namespace fnd {
class UserDefaults;
}

namespace app {
class ScreenDirectory;
class UserProfile;
class ZenitharaAppDelegate;
}  // namespace app

namespace tonight {

// The pages keep their hints' flag in the store.
void JoinObservingConditions(app::ScreenDirectory& screens, fnd::UserDefaults& defaults);

// The weather client asks for the site of the chart (null before there is one) and for the
// delegate's connection state, and reads its host and key in the store; the in-app browser
// imports through the delegate and into the profile's saved settings. Leaving puts back the
// defaults (before the chart and the delegate go).
void JoinWebServices(std::function<const CSkyChart*()> chart, app::ZenitharaAppDelegate& delegate,
                     app::UserProfile& profile, fnd::UserDefaults& defaults);
void LeaveWebServices();

}  // namespace tonight
