// The settings page of the chart's stars: whether they are drawn, their limiting magnitude, their
// labels and the size and colour of their symbols.
#pragma once

#include "ChartSettingsPage.h"

namespace settings {

class StarsSettingsViewController : public ChartSettingsPage {
public:
    // The magnitude slider's base and cap (see MagnitudeSliderMaximum).
    static constexpr float kMagSliderBase = 9.0f, kMagSliderCap = 9.5f;

    explicit StarsSettingsViewController(app::ChartModel& model, QWidget* parent = nullptr);
};

// The top of a limiting-magnitude slider at a field of view (radians): the limit the base gives
// there, capped, or the current limit when that is higher (so that the slider always reaches it).
// A current limit of plus infinity counts as the capped value.
float MagnitudeSliderMaximum(float base, float cap, double fov, float current);

}  // namespace settings
