// The settings page of the constellation figures (traditional and modern lines, mythical figures,
// boundaries, freely combined), their names and the asterisms.
#pragma once

#include "ChartSettingsPage.h"

namespace settings {

class ConstellationSettingsViewController : public ChartSettingsPage {
public:
    explicit ConstellationSettingsViewController(app::ChartModel& model, QWidget* parent = nullptr);
};

}  // namespace settings
