// The settings screens the program joins to the screen directory: the settings root, its date and
// time page, and the pages that URL commands open inside the root (on-demand data, account,
// notifications). Two pages come from the chart screen's folder: the date and time page is the
// chart screen's time panel, and the appearance page's toolbar order is the chart toolbar's.
#pragma once

class QWidget;

namespace app {
class ChartModel;
class ScreenDirectory;
struct ScreenContext;
class UserProfile;
}  // namespace app

namespace settings {

// Sets the openers of the settings screens in the directory and the pages made by the chart
// screen's folder; the pages work on the context's chart model, and the toolbar order is the
// context's delegate's.
void JoinScreens(app::ScreenDirectory& screens, const app::ScreenContext& context);
// Takes back what holds the model (before the chart it reaches goes).
void LeaveScreens();

// A new editor of the place of the model's chart (the phone dock's menu shows one); the
// profile holds the user's sites.
QWidget* NewLocationEditor(app::ChartModel& model, app::UserProfile& profile);

}  // namespace settings
