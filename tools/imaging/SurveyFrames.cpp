// The survey frames and their plans.
#include "SurveyFrames.h"

#include <algorithm>
#include <cmath>

namespace starfield {

// Holds the table of survey frames and turns a row of it into a picture. RenderSurvey has
// SurveyPlan convert the row to radians and set the brightness from the star list, then gives the
// plan and the same list to Render. The list must run from brightest to faintest, because the
// magnitude cut and the choice of the 25th star both rely on that order.
const std::vector<SurveyFrame>& SurveyFrames()
{
    // name, RA, Dec, field, angle, width, height, mirrored, noise, hot pixels, gradient
    static const std::vector<SurveyFrame> frames = {
        {"cassiopeia30", 10, 60, 30, 15, 4000, 3000, false, 2.0, 60, 30},
        {"centaurus28", 205, -45, 28, 130, 3200, 2400, true, 2.5, 20, 0},
        {"orion25", 85, -2, 25, 200, 1920, 1080, true, 2.0, 0, 40},
        {"scorpius20", 250, -28, 20, 75, 1280, 960, false, 3.0, 10, 0},
        {"ursamajor16", 170, 55, 16, 310, 3000, 2000, true, 1.5, 30, 20},
        {"leo14", 160, 15, 14, 45, 640, 480, false, 2.0, 5, 10},
        {"cygnus12", 305, 40, 12, 260, 2048, 1536, false, 2.0, 20, 0},
        {"northpole10", 30, 86, 10, 100, 1600, 1200, false, 2.5, 0, 25},
        {"crux8", 187, -60, 8, 170, 1280, 720, true, 2.0, 15, 0},
        {"virgo6", 190, 5, 6, 20, 1024, 768, false, 3.5, 0, 15},
        {"perseus5", 52, 49, 5, 290, 4000, 3000, false, 2.0, 80, 35},
        {"pisceswrap4", 359.8, 0.5, 4, 5, 800, 600, true, 2.0, 5, 0},
        {"sagittarius3", 271, -24, 3, 230, 1280, 1024, true, 2.5, 10, 20},
        {"pegasus2.5", 345, 20, 2.5, 140, 1920, 1080, false, 2.0, 20, 0},
        {"auriga2.2", 80, 40, 2.2, 60, 1600, 1200, false, 3.0, 0, 30},
        {"hercules1.8", 255, 30, 1.8, 330, 1024, 768, true, 2.0, 10, 0},
        {"carina1.5", 160, -60, 1.5, 185, 1280, 960, false, 2.5, 10, 15},
        {"lyra1.2", 283, 36, 1.2, 95, 2000, 1500, true, 2.0, 25, 0},
        {"southpole1.3", 120, -88, 1.3, 275, 640, 480, false, 1.5, 0, 10},
        {"draco1", 270, 66, 1, 35, 1024, 1024, false, 2.0, 10, 0},
    };
    return frames;
}

FieldPlan SurveyPlan(const SurveyFrame& frame, const std::vector<CatalogStar>& catalog)
{
    constexpr double kDeg = M_PI / 180;
    FieldPlan plan;
    plan.width = frame.width;
    plan.height = frame.height;
    plan.centerRA = frame.ra * kDeg;
    plan.centerDec = frame.dec * kDeg;
    plan.fieldAcross = frame.field * kDeg;
    plan.positionAngle = frame.angle * kDeg;
    plan.mirrored = frame.mirrored;
    plan.noise = frame.noise;
    plan.hotPixels = frame.hotPixels;
    plan.gradient = frame.gradient;
    plan.gradientAngle = frame.angle * kDeg;
    plan.magnitudeLimit = 14;
    // The seed depends on the position alone, so a frame gets the same seed on every run: RA 10,
    // Dec 60 gives 1000 + 600 + 1000 = 2600. The added 1000 keeps the sum positive down to Dec
    // -90, as a negative double must not be converted to unsigned.
    plan.seed = unsigned(frame.ra * 100 + frame.dec * 10 + 1000);
    // This must stay the scale that Render computes, or the stars counted here would not be those
    // that land on the frame.
    const double scale = 2 * std::tan(plan.fieldAcross / 2) / std::max(plan.width, plan.height);
    std::vector<float> shown;
    for (const CatalogStar& star : catalog) {
        if (star.magnitude > plan.magnitudeLimit) break;
        double x, y;
        if (SkyToPixel(plan, scale, star.ra, star.dec, &x, &y) && x >= 0 && y >= 0 && x < plan.width && y < plan.height)
            shown.push_back(star.magnitude);
    }
    const double sigma = plan.fwhm / 2.354820045;
    // With 40 stars shown this takes index 24, with 10 the last one, index 9; an empty frame falls
    // back to magnitude 10.
    plan.zeroMagnitude = shown.empty() ? 10.0 : shown[std::min<size_t>(shown.size(), 25) - 1];
    // A Gaussian of flux F peaks at F / (2 pi sigma^2), so this flux gives a peak of 8 noise
    // units: 16 grey levels at noise 2.
    plan.zeroFlux = 8 * plan.noise * 2 * M_PI * sigma * sigma;
    return plan;
}

Field RenderSurvey(const SurveyFrame& frame, const std::vector<CatalogStar>& catalog)
{
    return Render(SurveyPlan(frame, catalog), catalog);
}

}  // namespace starfield
