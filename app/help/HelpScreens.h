// The help and discovery screens join the program here: the help hub ("help"), the page a
// screen's help action opens, the settings' "On-Demand Data" page and the Apollo missions page.
#pragma once

namespace app {
class ScreenDirectory;
struct ScreenContext;
}  // namespace app

namespace help {

// The help hub opens at the site of the context's chart model; its store and web rows go through
// the context's delegate.
void JoinScreens(app::ScreenDirectory& screens, const app::ScreenContext& context);
// Takes back the pages' hooks into the delegate (before it goes).
void LeaveScreens();

}  // namespace help
