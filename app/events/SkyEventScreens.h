// Joins the published sky events' screens to the screen directory: the special events list (the
// main and Observe menus) and the eclipse page.
#pragma once

namespace app {
class ScreenDirectory;
}

namespace events {

void JoinSkyEventScreens(app::ScreenDirectory& screens);

}  // namespace events
