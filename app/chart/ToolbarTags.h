// The tags of the chart toolbar's buttons with the title and image the reorder screen shows for
// each (the buttons themselves carry shorter titles, see ChartScreen::setButtonTitles).
#pragma once

namespace app {

struct ToolbarTag {
    int tag;
    const char* title;
    const char* image;
};

// The tag's row, or null for a tag the toolbar does not know (shown as an empty row).
// Tag 109 is "Compass" with "v7-Compass" when hasCompass, else "Gyroscope" with "Gyroscope.png".
const ToolbarTag* FindToolbarTag(int tag, bool hasCompass = false);

}  // namespace app
