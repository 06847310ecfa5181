// Joining the imaging screens to the program: the toolbar's and menu's "Gallery" opens the photo
// gallery, whose pictures open their detail screens; "imagingSchedules" (the main menu's and the
// menu bar's "Imaging Schedules") opens the user's schedules, whose targets open their imaging
// settings over the chart the provider gives.
#pragma once

#include <functional>

class CSkyChart;

namespace app {

class ScreenDirectory;

void JoinImagingScreens(ScreenDirectory& screens, std::function<CSkyChart*()> chart);

}  // namespace app
