// Small helpers every equipment screen uses: its translated texts, record strings as Qt strings,
// and the chart's indicators brought up to date after a change.
#pragma once

#include <QString>

#include <string>

namespace app {
class ChartModel;
}

namespace equipment {

// A text of the equipment screens in the user's language.
QString Tr(const char* text);

inline QString Q(const std::string& text) { return QString::fromStdString(text); }

// The model's chart takes the user's indicators again and redraws; nothing without a chart.
void ApplyFOVsAndRedraw(app::ChartModel& model);

}  // namespace equipment
