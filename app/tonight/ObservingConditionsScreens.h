// The observing-conditions pages the program joins to the screen directory: the Observe menu's
// "Observing Conditions" opens them empty, so that they fetch the forecast themselves.
#pragma once

namespace app {
class ScreenDirectory;
}

namespace tonight {

void JoinObservingConditions(app::ScreenDirectory& screens);

}  // namespace tonight
