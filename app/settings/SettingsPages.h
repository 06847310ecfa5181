// What the settings screens share: their translated texts, the live chart and its frame
// requests, the summary refresh of the open settings root, and the pages this library makes for
// the root's rows.
#pragma once

#include <QString>

#include <functional>
#include <map>
#include <string>
#include <vector>

class CSkyChart;
class QAction;
class QLabel;
class QWidget;

namespace app {
class ChartModel;
class Settings;
class UserProfile;
}  // namespace app

namespace fnd {
class UserDefaults;
}

namespace kit {
class KVTableView;
class KVTableViewCell;
}  // namespace kit

namespace settings {

// A text of the screens through the application's string table.
QString L(const char* text);
// The chart the model is attached to (null before).
CSkyChart* ChartOf(const app::ChartModel& model);
// Turns pinch zooming of the model's chart view on or off.
void EnableChartZoom(const app::ChartModel& model, bool enabled);
// Has the open settings root refresh its summaries (nothing when the settings are closed).
void UpdateSettingsViewController();
// A printf format of the string table with one number.
QString FormatText(const char* format, double value);
// "%.0f%%" of a fraction times 100.
QString Percent(float fraction);
// "%2.1f" of a limiting magnitude, or "Unlimited" for no limit (plus infinity).
QString Magnitude(float limit);

// A bar above a page's content: the button of an action on the left, a widget (taken into the
// bar) on the right.
QWidget* PageBar(QWidget* parent, QAction* left, QWidget* right);

// A label of a row's own layout in the rows' text colour.
QLabel* CellLabel(const QString& text, QWidget* parent);

// Calls handler with the cell of every row the user picks in a table of static rows.
void OnCellSelected(kit::KVTableView* table, std::function<void(kit::KVTableViewCell*)> handler);
// The name a sound or image file of the settings shows: without the "${Documents}/" prefix (or
// any folder) and without its extension.
QString DisplayFileName(const std::string& entry);

// The names of a folder's files that end in one of the extensions (case-sensitive), sorted.
std::vector<std::string> FileNamesWithExtensions(const std::string& folder, const std::vector<std::string>& extensions);

// The pages of the root's rows that this library makes on the root's model, by row title; the
// pages that keep something in the user's profile or the settings store are handed these.
std::map<std::string, std::function<QWidget*(app::ChartModel&)>> DefaultPageFactories(app::UserProfile& profile,
                                                                                      fnd::UserDefaults& defaults);

}  // namespace settings
