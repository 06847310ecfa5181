#include "SettingsPages.h"

#include "ChartView.h"
#include "ChartViewController.h"
#include "ConstellationSettingsViewController.h"
#include "DeepSkySettingsViewController.h"
#include "EngineBridge.h"
#include "HorizonAndSkySettingsViewController.h"
#include "MilkyWaySettingsViewController.h"
#include "SettingsViewController.h"
#include "SolarSystemSettingsViewController.h"
#include "StarsSettingsViewController.h"

#include <cmath>
#include <cstdio>

namespace settings {

QString L(const char* text) { return QString::fromUtf8(LocalizeEngineString(text)); }

CSkyChart* LiveChart()
{
    app::ChartViewController* controller = app::ChartViewController::currentController();
    return controller ? controller->pSkyChart() : nullptr;
}

void RequestChartFrame()
{
    app::ChartViewController* controller = app::ChartViewController::currentController();
    if (controller && controller->chartView()) controller->chartView()->setNeedsDisplay();
}

void EnableChartZoom(bool enabled)
{
    app::ChartViewController* controller = app::ChartViewController::currentController();
    if (controller && controller->chartView()) controller->chartView()->enableZoom(enabled);
}

void UpdateSettingsViewController()
{
    if (SettingsViewController* root = SettingsViewController::current()) root->updateAfterPropertyChange();
}

QString FormatText(const char* format, double value)
{
    char text[128];
    std::snprintf(text, sizeof text, L(format).toUtf8().constData(), value);
    return QString::fromUtf8(text);
}

QString Percent(float fraction)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.0f%%", fraction * 100.0);
    return QString::fromUtf8(text);
}

QString Magnitude(float limit)
{
    if (std::isinf(limit) && limit > 0) return L("Unlimited");
    char text[32];
    std::snprintf(text, sizeof text, "%2.1f", limit);
    return QString::fromUtf8(text);
}

std::map<std::string, std::function<QWidget*()>> DefaultPageFactories()
{
    return {
        {"Stars", [] { return static_cast<QWidget*>(new StarsSettingsViewController); }},
        {"Solar System", [] { return static_cast<QWidget*>(new SolarSystemSettingsViewController); }},
        {"Deep Sky", [] { return static_cast<QWidget*>(new DeepSkySettingsViewController); }},
        {"Constellations", [] { return static_cast<QWidget*>(new ConstellationSettingsViewController); }},
        {"Horizon & Sky", [] { return static_cast<QWidget*>(new HorizonAndSkySettingsViewController); }},
        {"Milky Way", [] { return static_cast<QWidget*>(new MilkyWaySettingsViewController); }},
    };
}

}  // namespace settings
