// The chart of the program's chart screen, which the information screens read their place, time
// and objects from; null before the screen exists.
#pragma once

#include <ChartViewController.h>

class CSkyChart;

namespace info {

inline CSkyChart* CurrentChart()
{
    app::ChartViewController* controller = app::ChartViewController::currentController();
    return controller ? controller->pSkyChart() : nullptr;
}

}  // namespace info
