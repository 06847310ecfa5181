// The tonight screens the program joins to the screen directory: "tonight" (the toolbar's
// button, the main menu, the Tonight quick action and zenithara://tonight) and "calendar" (the
// calendar's web page); and the publisher of the widget's document, with the calendar's entries.
#pragma once

namespace app {
class ScreenDirectory;
}

namespace info {
struct InfoContext;
}

namespace tonightscreen {

void JoinScreens(app::ScreenDirectory& screens, const info::InfoContext& context);
// Lets go of the publisher and the calendar's offer, which reach the model and the delegate the
// screens were joined with.
void LeaveScreens();

}  // namespace tonightscreen
