// The settings page of the Milky Way: shown or not, drawn as an outline, a filled area or an
// image, its intensity adjusted live, and its fading in small fields of view.
#pragma once

#include "ChartSettingsPage.h"

namespace settings {

class MilkyWaySettingsViewController : public ChartSettingsPage {
public:
    explicit MilkyWaySettingsViewController(app::ChartModel& model, QWidget* parent = nullptr);

protected:
    void switchToggled(Row& row, kit::SwitchedTableViewCell* cell) override;
};

}  // namespace settings
