// The settings document's side that acts on the chart screen it belongs to: its chart, the
// controller's read-outs, clocks and colours, the telescope's drawing and fields of view, and
// the application's sounds, dimmer and idle timer through the controller's host. A document of no
// screen keeps these values without effects.
#include "Settings.h"

#include "AppTheme.h"
#include "ChartHost.h"
#include "ChartState.h"
#include "ChartViewController.h"
#include "CSkyChart.h"
#include "CTelescope.h"
#include "FOVIndicator.h"
#include "LocationService.h"
#include "ProfileCollections.h"
#include "SkyConstants.h"
#include "UserProfile.h"

#include <cstring>

namespace app {

CSkyChart* Settings::chart() const { return chartViewController_ ? chartViewController_->pSkyChart() : nullptr; }

void Settings::readFromPath(const std::string& path, bool wantsLocation)
{
    SettingsBase::readFromPath(path);
    if (chartViewController_) updateUIAfterReadingSettings(wantsLocation);
}

std::shared_ptr<void> Settings::holdChartAnnouncements() const
{
    return std::make_shared<ChartState::Batch>(chartViewController_ ? chartViewController_->chartState() : nullptr);
}

ChartHost* Settings::delegate() const { return chartViewController_ ? chartViewController_->delegate() : nullptr; }

void Settings::setAmbientSound(const std::string& name)
{
    ambientSound = name;
    if (ChartHost* delegate = this->delegate())
        delegate->playAmbientSound_volume(name.empty() ? std::string() : AmbientSoundPath(name), 0.3f);
}

void Settings::setFontScale(int32_t index)
{
    fontScale = index;
    CSkyChart* c = chart();
    if (!c) return;
    const float points = FontSizeForScale(index);
    c->changeStyle([points](ChartStyle& style) {
        style.planetLabelFontSize = points;
        style.starNameFontSize = points;
        style.deepSkyNameFontSize = points;
        style.gridLabelFontSize = points;
        style.referenceLabelFontSize = points;
    });
    chartViewController_->setFPSLabelFontSize(points + 2);
}

void Settings::setRealTime(bool on)
{
    realTime = on;
    if (!chartViewController_) return;
    if (on) chartViewController_->setJulianDate(CurrentJulianDate());
    chartViewController_->setRealTime(on);
}

void Settings::setShowHUDAlways(bool on)
{
    showHUDAlways = on;
    if (chartViewController_) chartViewController_->showHUDIndicator(on);
}

void Settings::setColorStyle(int32_t style)
{
    colorStyle = style;
    CSkyChart* c = chart();
    if (!c) return;
    if (kit::AppTheme::isNightVision())
        c->setColorStyle(style == 2 ? 4 : 3);
    else if (style >= 0 && style <= 2)
        c->setColorStyle(style);
    // The main chart's style decides the interface's tint and the read-outs' colour (black over
    // the inverted chart).
    if (!chartViewController_->viewSettingsMode()) kit::AppTheme::setChartColorStyle(style);
    chartViewController_->adjustColorScheme();
    chartViewController_->requestFrame();
}

void Settings::setScopeDrawCrosshairs(bool on)
{
    scopeDrawCrosshairs = on;
    if (!chartViewController_ || chartViewController_->viewSettingsMode() || chartViewController_->doingLiveAdjust())
        return;
    if (CTelescope* scope = telescope()) scope->drawCrosshairs = on;
}

void Settings::setScopeDrawCardinalDirections(bool on)
{
    scopeDrawCardinalDirections = on;
    if (!chartViewController_ || chartViewController_->viewSettingsMode() || chartViewController_->doingLiveAdjust())
        return;
    if (CTelescope* scope = telescope()) scope->drawCardinalDirections = on;
}

void Settings::setScreenBrightness(float brightness)
{
    screenBrightness = brightness;
    if (ChartHost* delegate = this->delegate()) {
        delegate->useScreenDimmer(brightness != 1.0f);
        delegate->setScreenBrightness(brightness);
    }
}

void Settings::setPreventAutoLock(bool on)
{
    preventAutoLock = on;
    if (ChartHost* delegate = this->delegate()) delegate->setIdleTimerDisabled(on);
}

void Settings::applyFOVs()
{
    CTelescope* scope = telescope();
    if (!scope) return;
    // The selected preset's protocol and mount type go to the telescope, but never under a link
    // that is open or opening: its driver was chosen by the protocol it has.
    const ChartHost* delegate = this->delegate();
    if (!scope->connected && !(delegate && delegate->connectingScope())) {
        const auto selected = chartViewController_ && chartViewController_->selectedScopeProtocolAndMount
                                  ? chartViewController_->selectedScopeProtocolAndMount()
                                  : std::nullopt;
        scope->scopeId = static_cast<uint16_t>(selected ? selected->first : 0);
        scope->mountType = static_cast<uint16_t>(selected ? selected->second : 0);
    }
    // A telescope is had only through the controller's chart: the controller's profile holds the
    // indicators and the followed observer.
    UserProfile& profile = chartViewController_->profile();
    std::vector<FOVIndicator::Ptr> indicators;
    for (const auto& record : records::FOVIndicators(profile))
        if (auto indicator = std::dynamic_pointer_cast<FOVIndicator>(record)) indicators.push_back(indicator);
    FOVIndicator::applyToTelescopeFields(indicators, scope->telescopeFields, scopeLabelFOVs);
    // The field of the observer the user follows, or none.
    scope->targetField = TelescopeField{};
    UserProfile::FollowedField followed;
    double ra = 0, dec = 0;
    if (profile.isFollowingAndGetFOV_ra_dec(&followed, &ra, &dec)) {
        scope->targetField.width = followed.width;
        SafeStrCopy(scope->targetField.label, followed.label.c_str(), sizeof scope->targetField.label);
        scope->targetRA = ra;
        scope->targetDec = dec;
    }
    if (chartViewController_) chartViewController_->requestFrame();
}

void Settings::updateUIAfterReadingSettings(bool wantsLocation)
{
    ChartViewController* controller = chartViewController_;
    if (!controller) return;
    if (wantsLocation && locationName == kCurrentLocation) controller->requestDeviceLocation();
    controller->updateBottomButtonsForOrbitMode();
    controller->requestFrame();
    if (timeFlowLoopAtJD != 0 && timeFlowLoopToJD != 0) controller->setJulianDate(timeFlowLoopToJD);
    controller->setTimeFlowSign(timeFlowSignStartup);
    if (timeFlowSignStartup != 0) setRealTime(false);
    controller->timeFlowAmtChanged();
    if (timeFlowSignStartup != 0)
        controller->timeFlowStartTimeFlowTimer();
    else
        controller->timeFlowStopTimeFlowTimer();
    if (CSkyChart* c = chart()) {
        c->setMeasureMode(false);
        c->setProjection(3);
    }
}

void Settings::useLocation(double longitudeDegrees, double latitudeDegrees, double altitudeMetres,
                           std::optional<double> timeZoneHours)
{
    CSkyChart* c = chart();
    if (!c) return;
    // The place's name is set before the chart's change is heard.
    ChartState::Batch batch(chartViewController_->chartState());
    c->setLocation(longitudeDegrees * kDegToRadFull, latitudeDegrees * kDegToRadFull, altitudeMetres);
    const double zone = timeZoneHours.value_or(LocationService::systemStandardTimeZoneHours()) / 24.0;
    c->setTimeZone(zone);
    if (CTelescope* scope = telescope())
        scope->setSite(longitudeDegrees * kDegToRadFull, latitudeDegrees * kDegToRadFull, zone);
    locationName = kCurrentLocation;
}

bool Settings::viewSettingsMode() const { return chartViewController_ && chartViewController_->viewSettingsMode(); }

CSkyDatabase* Settings::database() const
{
    const ChartHost* delegate = this->delegate();
    return delegate ? delegate->skyData() : nullptr;
}

}  // namespace app
