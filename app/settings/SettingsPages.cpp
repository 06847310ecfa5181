/*
 * Turns engine strings, numbers and file names into the texts of the settings rows, and reaches
 * the live chart and the open settings root on behalf of the pages. The chart helpers go through
 * the model's controller and do nothing, or return null, while it has none. DefaultPageFactories
 * ties row titles to page constructors; the settings root calls the matching function with its
 * model when a row is opened.
 */
#include "SettingsPages.h"
#include "ChartModel.h"

#include "AppearanceSettingsViewController.h"
#include "ChartView.h"
#include "ChartViewController.h"
#include "ConstellationSettingsViewController.h"
#include "DeepSkySettingsViewController.h"
#include "EngineBridge.h"
#include "HorizonAndSkySettingsViewController.h"
#include "KVTableView.h"
#include "KVTableViewCell.h"
#include "MilkyWaySettingsViewController.h"
#include "NotificationsSettingsViewController.h"
#include "SavedSettingsListViewController.h"
#include "SettingsViewController.h"
#include "SolarSystemSettingsViewController.h"
#include "StarsSettingsViewController.h"
#include "UserProfile.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

namespace settings {

QString L(const char* text) { return QString::fromUtf8(LocalizeEngineString(text)); }

CSkyChart* ChartOf(const app::ChartModel& model)
{
    app::ChartViewController* controller = model.controller();
    return controller ? controller->pSkyChart() : nullptr;
}

// The cell is looked up when the row is picked, not when the handler is set, so cells added later
// are found as well. A row for which cellAtRow gives null, such as one without a cell, is ignored.
void OnCellSelected(kit::KVTableView* table, std::function<void(kit::KVTableViewCell*)> handler)
{
    table->setRowSelectedHandler([table, handler = std::move(handler)](int row) {
        if (kit::KVTableViewCell* cell = table->cellAtRow(row)) handler(cell);
    });
}

QString DisplayFileName(const std::string& entry)
{
    // Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole entry is kept.
    // "${Documents}/night.rain.mp3" becomes "night.rain": just the last extension goes. A leading
    // dot is no extension, so ".hidden" stays whole instead of becoming empty.
    std::string name = entry.substr(entry.rfind('/') + 1);
    if (const size_t dot = name.rfind('.'); dot != std::string::npos && dot > 0) name.erase(dot);
    return QString::fromStdString(name);
}

std::vector<std::string> FileNamesWithExtensions(const std::string& folder, const std::vector<std::string>& extensions)
{
    std::vector<std::string> names;
    std::error_code error;
    // The error_code overloads keep a missing or unreadable folder from throwing: the loop ends
    // and the names gathered so far, perhaps none, are returned.
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        for (const std::string& extension : extensions) {
            // The strict size test leaves out a file whose whole name is the extension, such as
            // ".mp3". The break below keeps a name that matches two extensions from being listed
            // twice.
            if (name.size() > extension.size() && name.ends_with(extension)) {
                names.push_back(name);
                break;
            }
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

void EnableChartZoom(const app::ChartModel& model, bool enabled)
{
    app::ChartViewController* controller = model.controller();
    if (controller && controller->chartView()) controller->chartView()->enableZoom(enabled);
}

void UpdateSettingsViewController()
{
    if (SettingsViewController* root = SettingsViewController::current()) root->updateAfterPropertyChange();
}

QString FormatText(const char* format, double value)
{
    char text[128];
    // The format is translated before it is used, so each translation must keep exactly one
    // floating-point conversion. A result longer than 127 bytes is cut off.
    std::snprintf(text, sizeof text, L(format).toUtf8().constData(), value);
    return QString::fromUtf8(text);
}

QString Percent(float fraction)
{
    char text[32];
    // Rounds to whole percents: 0.126 gives "13%". The range is not clamped, so 1.5 gives "150%".
    std::snprintf(text, sizeof text, "%.0f%%", fraction * 100.0);
    return QString::fromUtf8(text);
}

QString Magnitude(float limit)
{
    // Plus infinity stands for no limit and has to be caught before printf, which would write
    // "inf". A limit of 6.54 gives "6.5".
    if (std::isinf(limit) && limit > 0) return L("Unlimited");
    char text[32];
    std::snprintf(text, sizeof text, "%2.1f", limit);
    return QString::fromUtf8(text);
}

QWidget* PageBar(QWidget* parent, QAction* left, QWidget* right)
{
    auto* bar = new QWidget(parent);
    auto* layout = new QHBoxLayout(bar);
    layout->setContentsMargins(12, 8, 12, 8);
    auto* button = new QToolButton(bar);
    button->setDefaultAction(left);
    layout->addWidget(button);
    layout->addStretch();
    // The bar becomes the parent and so the owner of the widget, which is deleted with it.
    right->setParent(bar);
    layout->addWidget(right);
    return bar;
}

QLabel* CellLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    // A style sheet, since the rows' own style sheets override a palette.
    label->setStyleSheet(
        QStringLiteral("color: %1; background: transparent;").arg(kit::KVTableViewCell::textColor().name()));
    return label;
}

// The keys are the untranslated row titles and must match the root's layout letter for letter, or
// the row finds no page here. The functions hold references to the profile and the store, so both
// must outlive the map and its copies.
std::map<std::string, std::function<QWidget*(app::ChartModel&)>> DefaultPageFactories(app::UserProfile& profile,
                                                                                      fnd::UserDefaults& defaults)
{
    using Model = app::ChartModel;
    return {
        {"Appearance & Behavior",
         [&defaults](Model& model) {
             return static_cast<QWidget*>(new AppearanceSettingsViewController(model, defaults));
         }},
        {"Notifications",
         [&defaults](Model&) { return static_cast<QWidget*>(new NotificationsSettingsViewController(defaults)); }},
        {"Stars", [](Model& model) { return static_cast<QWidget*>(new StarsSettingsViewController(model)); }},
        {"Solar System",
         [&defaults](Model& model) {
             return static_cast<QWidget*>(new SolarSystemSettingsViewController(model, defaults));
         }},
        {"Deep Sky", [](Model& model) { return static_cast<QWidget*>(new DeepSkySettingsViewController(model)); }},
        {"Constellations",
         [](Model& model) { return static_cast<QWidget*>(new ConstellationSettingsViewController(model)); }},
        {"Horizon & Sky",
         [](Model& model) { return static_cast<QWidget*>(new HorizonAndSkySettingsViewController(model)); }},
        {"Milky Way", [](Model& model) { return static_cast<QWidget*>(new MilkyWaySettingsViewController(model)); }},
        {"Saved Settings",
         [&profile, &defaults](Model& model) {
             // With no delegate this list shows no activity indicator while a record is saved.
             return static_cast<QWidget*>(new SavedSettingsListViewController(model, profile, defaults, nullptr));
         }},
    };
}

}  // namespace settings
