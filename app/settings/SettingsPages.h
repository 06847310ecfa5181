// What the settings screens share: their translated texts, the live chart and its frame
// requests, the summary refresh of the open settings root, and the pages this library makes for
// the root's rows.
#pragma once

#include <QString>

#include <functional>
#include <map>
#include <string>

class CSkyChart;
class QWidget;

namespace settings {

// A text of the screens through the application's string table.
QString L(const char* text);
// The live chart of the main chart screen, fetched anew by every caller (null without one).
CSkyChart* LiveChart();
// Asks the chart view for one new frame.
void RequestChartFrame();
// Turns pinch zooming of the chart view on or off.
void EnableChartZoom(bool enabled);
// Has the open settings root refresh its summaries (nothing when the settings are closed).
void UpdateSettingsViewController();
// A printf format of the string table with one number.
QString FormatText(const char* format, double value);
// "%.0f%%" of a fraction times 100.
QString Percent(float fraction);
// "%2.1f" of a limiting magnitude, or "Unlimited" for no limit (plus infinity).
QString Magnitude(float limit);

// The pages of the root's rows that this library makes, by row title.
std::map<std::string, std::function<QWidget*()>> DefaultPageFactories();

}  // namespace settings
