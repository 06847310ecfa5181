// The picture of the day laid on the live chart at its plate solution.
#pragma once

#include "PictureOfTheDay.h"

namespace gfx {
class Bitmap;
}

namespace app {
class ChartViewController;
}

namespace tonight {

struct PictureOnChartResult {
    bool laid = false;  // the picture was handed to the chart, which makes its texture before the next frame
    // The centre lies below the horizon and the opaque horizon (style 2 or more) was made
    // transparent (style 1): the caller tells the user once.
    bool horizonMadeTransparent = false;
};

// Lays the picture on the chart with its top toward the placement's position angle (north
// through east), sets the field to 1.5 x its width and centres the chart on it in the chart's
// display coordinates.
PictureOnChartResult LayPictureOnChart(app::ChartViewController& controller, const gfx::Bitmap& picture,
                                       const PicturePlacement& placement);

}  // namespace tonight
