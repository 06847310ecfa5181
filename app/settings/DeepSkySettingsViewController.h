// The settings page of the chart's deep-sky objects: whether they and their images are drawn,
// their limiting magnitude (which may be no limit at all), their brightness and their names.
#pragma once

#include "ChartSettingsPage.h"

namespace settings {

class DeepSkySettingsViewController : public ChartSettingsPage {
public:
    static constexpr float kMagSliderBase = 12.0f, kMagSliderCap = 12.0f;

    explicit DeepSkySettingsViewController(app::ChartModel& model, QWidget* parent = nullptr);

protected:
    void pageWillLeave(CSkyChart& chart) override;

private:
    // The per-kind display switches as the page found them.
    ChartDocument loaded_;
};

}  // namespace settings
