// The themed bar that holds the chart screen's buttons: a plain view whose background is the
// theme's control background colour.
#pragma once

#include "View.h"

namespace app {

class ChartViewToolbar : public ui::View {
public:
    explicit ChartViewToolbar(ui::Rect frame = {});
    // Takes the current theme's control background colour.
    void adjustColorScheme();
};

}  // namespace app
