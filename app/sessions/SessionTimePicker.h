// The date-and-time picker of the session and observation editors: a window of its own over the
// editor, showing the time at a site (the chart's zone without one), that hands the chosen Julian
// date to picked when it goes away. Kept apart from the editors because the picker names its
// site type as the records do.
#pragma once

#include "Utility.h"

#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace app {
class ChartModel;
}

namespace sessions {

// The site's daylight saving follows the chart's automatic daylight saving.
QWidget* OpenTimePicker(QWidget* from, const app::ChartModel& model, const QString& title, double initialJD,
                        const std::optional<kit::Utility::SiteClock>& site, std::function<void(double)> picked);

}  // namespace sessions
