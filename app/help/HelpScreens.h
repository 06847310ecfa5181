// The help and discovery screens join the program here: the help hub ("help"), the page a
// screen's help action opens, the settings' "On-Demand Data" page and the Apollo missions page.
#pragma once

namespace app {
class ScreenDirectory;
}

namespace help {

void JoinScreens(app::ScreenDirectory& screens);

}  // namespace help
