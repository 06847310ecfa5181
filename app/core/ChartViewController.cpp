/*
 * Passes changes of centre, field of view, coordinate system and time on to the sky chart, which
 * is reached through the chart view. The view may be null, so the setters fetch the chart through
 * pSkyChart() and return quietly when there is none. Changes to what is displayed end in
 * chartChanged(), which marks the sky as changed and asks for a repaint, while a new time asks for
 * the repaint and then posts a notification. The controller constructed last is the one
 * currentController() returns.
 */
#include "ChartViewController.h"

#include "ChartView.h"
#include "CSkyChart.h"
#include "LocationService.h"
#include "NotificationCenter.h"
#include "Settings.h"
#include "SkyConstants.h"
#include "UserDefaults.h"

namespace app {

namespace {
ChartViewController* gCurrent = nullptr;
}  // namespace

ChartViewController::ChartViewController(ChartView* view)
    : chartView_(view), settings_(std::make_unique<Settings>(this))
{
    gCurrent = this;
    fnd::UserDefaults& defaults = fnd::UserDefaults::standard();
    // Null means that nothing is stored under the key, so a false the user has chosen is kept.
    if (defaults.objectForKey("DisplayOnscreenInfoButton").is_null())
        defaults.setBool("DisplayOnscreenInfoButton", true);
    if (chartView_) {
        chartView_->setChartViewController(this);
        chartView_->adjustColorScheme();
    }
}

ChartViewController::~ChartViewController()
{
    if (chartView_) chartView_->setChartViewController(nullptr);
    // A controller made later has already replaced the pointer; destroying the older one must not
    // clear it.
    if (gCurrent == this) gCurrent = nullptr;
}

ChartViewController* ChartViewController::currentController() { return gCurrent; }

void ChartViewController::readDefaultSettings() { settings_->readFromDefaults(); }

bool ChartViewController::saveDefaultSettings()
{
    // Guide settings are not written to the defaults; false tells the caller that nothing was
    // saved.
    if (settings_->isGuideSettings()) return false;
    return settings_->saveToDefaults();
}

void ChartViewController::requestDeviceLocation()
{
    // Without a fix the settings keep the location they have.
    if (std::optional<LocationFix> fix = LocationService::currentLocation())
        settings_->useLocation(fix->longitude, fix->latitude, fix->altitude, fix->timeZoneHours);
}

CSkyChart* ChartViewController::pSkyChart() const { return chartView_ ? chartView_->chart() : nullptr; }

// Needs a view with a chart: neither is tested here, so callers check pSkyChart() first.
void ChartViewController::chartChanged()
{
    pSkyChart()->setSkyChanged(true);
    chartView_->setNeedsDisplay();
}

void ChartViewController::setDisplayCenterLon_lat(double lon, double lat)
{
    CSkyChart* chart = pSkyChart();
    if (!chart) return;
    chart->setDisplayCenterLonLat(lon, lat);
    chartChanged();
}

void ChartViewController::setDisplayCenterLon_lat_rot(double lon, double lat, double rotation)
{
    CSkyChart* chart = pSkyChart();
    if (!chart) return;
    chart->setDisplayCenterLonLatRot(lon, lat, rotation);
    chartChanged();
}

void ChartViewController::setDisplayCenterLon_lat_coordinateSystem(double lon, double lat, int code)
{
    CSkyChart* chart = pSkyChart();
    if (!chart) return;
    // The chart takes the code first, whereas this method takes it last.
    chart->setDisplayCenterLonLatSystem(code, lon, lat);
    chartChanged();
}

void ChartViewController::setDisplayCoordSystem(int code)
{
    CSkyChart* chart = pSkyChart();
    // Choosing the system already shown returns early and costs no repaint.
    if (!chart || chart->getDisplayCoordSystem() == code) return;
    chart->setDisplayCoordSystem(code);
    chartChanged();
}

void ChartViewController::setDisplayFOV(double degrees) { setFieldOfView(degrees * kDegToRadFull); }

void ChartViewController::setFieldOfView(double radians)
{
    CSkyChart* chart = pSkyChart();
    if (!chart) return;
    chart->setFieldOfView(radians);
    chartChanged();
}

void ChartViewController::timeDateChanged()
{
    ++timeChanges_;
    fnd::NotificationCenter::defaultCenter().post(kTimeDateChangedNotification, this);
}

void ChartViewController::setJulianDate(double jd)
{
    CSkyChart* chart = pSkyChart();
    if (!chart) return;
    chart->setJulianDate(jd);
    chartView_->setNeedsDisplay();
    timeDateChanged();
}

void ChartViewController::startZoomWithSign(int sign)
{
    if (chartView_) chartView_->startZoom(sign);
}

void ChartViewController::setRealTime(bool on)
{
    // The flag and the setting are recorded even without a view; only the timer needs one.
    realTime_ = on;
    settings_->realTime = on;
    if (!chartView_) return;
    if (on)
        chartView_->startUpdateTimer();
    else
        chartView_->stopUpdateTimer();
}

}  // namespace app
