// Twenty synthetic frames of the Tycho-2 stars in astrometry.net's index (a star list made
// independently of the default catalogue from which the solvers take their references): fields
// of 1 to 30 degrees, 640 x 480 to 4000 x 3000 pixels, over the whole sky (both poles, the
// RA wrap), rotated and some mirrored, with noise, hot pixels and a background gradient. The
// frames are rendered on demand by the star-field renderer, so their truth is its gnomonic
// projection.
#pragma once

#include <vector>

#include "SyntheticStarField.h"

namespace starfield {

struct SurveyFrame {
    const char* name;
    double ra, dec;  // degrees
    double field;  // degrees across the larger side
    double angle;  // position angle, degrees
    int width, height;
    bool mirrored;
    double noise;  // grey levels
    int hotPixels;
    double gradient;  // grey levels across the frame
};

const std::vector<SurveyFrame>& SurveyFrames();

// The frame's plan: every star of the list to magnitude 14, as bright as a camera that shows its
// 25th brightest star (or its faintest, when it holds fewer) with a peak of 8 noise units.
FieldPlan SurveyPlan(const SurveyFrame& frame, const std::vector<CatalogStar>& catalog);
Field RenderSurvey(const SurveyFrame& frame, const std::vector<CatalogStar>& catalog);

}  // namespace starfield
