// Orbit mode, the chart screen's side: which requests are refused and how, what is kept when the
// viewpoint leaves the Earth's surface and given back when it lands, and the position text the
// read-outs show in orbit. The flights themselves are the chart view's.
#include "ChartViewController.h"

#include "ChartView.h"
#include "CPlanet.h"
#include "CPlanetFeature.h"
#include "CSkyChart.h"
#include "CSkyDatabase.h"
#include "Settings.h"
#include "SkyConstants.h"
#include "UserDefaults.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace app {

namespace {

// A null object skips the lookup and gives an empty string, since the buffer starts zeroed.
std::string Label(CSkyChart& chart, CSkyObject* object)
{
    char buffer[256] = "";
    if (object) chart.objectInfo().getObjectLabel(object, buffer, sizeof buffer, 0);
    return buffer;
}

// printf with one or two string arguments into a std::string.
template <typename... Args>
std::string Format(const char* format, Args... args)
{
    // The first call writes nothing and only measures the text. A negative result, snprintf's
    // error report, becomes length 0 and so an empty string.
    const int n = std::snprintf(nullptr, 0, format, args...);
    std::string out(size_t(std::max(n, 0)), '\0');
    // The size passed has room for the terminator, which lands on the string's own closing null;
    // without the extra 1 the last character would be cut.
    std::snprintf(out.data(), out.size() + 1, format, args...);
    return out;
}

// No object: the cleared value, or file, index and catalogue number all zero.
bool IsUnset(const SkyObjectID& id)
{
    return IsSkyObjectIDEmpty(&id) || (id.file == 0 && id.index == 0 && id.catalogNumber == 0);
}

}  // namespace

// Checks run from the general to the particular: telescope, Relayoing, then the selected object.
// The first one that fails shows its own alert and ends the request; only a request that passes
// them all reaches enterOrbitAroundSelectedObject.
void ChartViewController::orbitModeTapped()
{
    CSkyChart* chart = pSkyChart();
    if (!chart) return;
    if (telescopeConnected()) {
        alert("", "You can't enter Orbit mode while connected to a telescope.");
        return;
    }
    if (relayoing_) {
        alert("", "You can't enter Orbit mode while Relayoing.");
        return;
    }
    SkyObjectID id = chart->selectedObjectID();
    CSkyObject* object = chart->selectedObject();
    // A spacecraft has a place only where its trajectory or elements cover the chart's date.
    const bool spacecraft = CSkyObject::getType(object) == kTypeSpacecraft;
    // Objects other than spacecraft count as placed without a date check, so the validity call
    // runs for spacecraft alone.
    const bool placed = !spacecraft || chart->spacecraftOrbitValidAt(object, chart->mechanics().julianDate());
    if (!IsUnset(id) && placed && chart->editableMechanics().canVisitObject(&id)) {
        enterOrbitAroundSelectedObject(settings_->showAnimation);
        return;
    }
    const std::string title = Label(*chart, object);
    // A spacecraft that has an orbit valid for the chart's date, but was refused by one of the
    // other conditions, matches neither message in this chain and gets the general alert at the
    // end.
    if (spacecraft && chart->spacecraftHasOrbit(object)) {
        if (!chart->spacecraftOrbitValidAt(object, chart->mechanics().julianDate())) {
            double from = 0, to = 0;
            static_cast<CPlanet*>(object)->getValidity(&from, &to);
            char start[256] = "", end[256] = "";
            chart->mechanics().formatDateAndTime(start, sizeof start, from);
            // An orbit with no end has an infinite end date, which is not passed to the date
            // formatter; fixed text takes its place in the sentence.
            if (std::isinf(to) && to > 0)
                std::snprintf(end, sizeof end, "%s", "the Big Freeze.");
            else
                chart->mechanics().formatDateAndTime(end, sizeof end, to);
            alert(title, Format("You cannot orbit this spacecraft for your current time.\n\nIts position is only valid "
                                "between %s, and %s",
                                start, end));
            return;
        }
    } else if (spacecraft) {
        alert(title, "You cannot orbit this spacecraft. Its position data is unavailable.");
        return;
    }
    alert(title,
          "You cannot orbit this object.  Only solar system objects and bright or nearby stars may be "
          "orbited.");
}

// Starts the flight and marks it as under way, but leaves orbitMode_ alone: that flag and the
// saved view are the work of transitionOrbitMode. Without a chart or a chart view nothing changes.
void ChartViewController::enterOrbitAroundSelectedObject(bool animated)
{
    CSkyChart* chart = pSkyChart();
    if (!chart || !chartView_) return;
    SkyObjectID target = chart->selectedObjectID();
    CSkyObject* selected = chart->selectedObject();
    if (CSkyObject::getType(selected) == kTypeFeature && chart->mechanics().database()) {
        // A crater or other feature: the body it lies on.
        if (CPlanet* body = chart->mechanics().database()->getPlanetOfFeature(static_cast<CPlanetFeature*>(selected))) {
            // The target is replaced only when the body's ID is found. If either lookup fails, the
            // flight is started with the feature's own ID.
            SkyObjectID bodyID = {};
            if (chart->mechanics().database()->findSkyObjectIDOfObject(body, &bodyID)) target = bodyID;
        }
    }
    setTimeFlowSign(0);
    // Set before the screen is notified, so a screen that reads the flag in orbitModeChanged finds
    // the flight already under way. It stays set until updateBottomButtonsForOrbitMode clears it.
    orbitFlightInProgress_ = true;
    if (screen_) screen_->orbitModeChanged();
    chartView_->startPanToSelectedObject_withAnimation(&target, animated);
}

// Entering saves the selection, its lock and the display centre; leaving puts them back, so the
// two branches must stay matched. Without a chart only the flag is changed.
void ChartViewController::transitionOrbitMode(bool entering)
{
    CSkyChart* chart = pSkyChart();
    if (!chart) {
        orbitMode_ = entering;
        return;
    }
    if (entering) {
        oldSelectedObjID_ = chart->selectedObjectID();
        oldSelectedObjLocked_ = chart->selectedObjectLocked();
        // The centre is kept in degrees as a float and multiplied back to radians on leaving: pi/2
        // is stored as 90. The narrowing means the restored centre can differ from the old one by
        // a rounding error.
        settings_->znSaveDisplayCenterLon = float(chart->mechanics().getDisplayCenterLon() / kDegToRadFull);
        settings_->znSaveDisplayCenterLat = float(chart->mechanics().getDisplayCenterLat() / kDegToRadFull);
        // Settings are cached only when the viewpoint is still on Earth, so entering from
        // elsewhere does not overwrite an earlier Earth set.
        if (chart->mechanics().observerIsOnEarth()) settings_->cacheSettingsForEarthsSurface();
        chart->setProjection(3);
        chart->setDisplayCoordSystem(3);
        // Passing false marks this as not a tap, so togglePointing goes on to stop the mode and
        // does not show the Orbit mode refusal.
        if (compassOrGyroOn()) toggleCompass(false);
        orbitMode_ = true;
    } else {
        // The Earth settings are given back only if the viewpoint really landed on Earth. The
        // display centre and the selection below are restored in either case.
        if (chart->mechanics().observerIsOnEarth()) {
            settings_->restoreSettingsForEarthsSurface();
            chart->editableMechanics().setHomeObjectID(nullptr);
        }
        // The coordinate system is read after the settings are restored, so the saved angles are
        // applied in whichever system is current by then.
        chart->setDisplayCenterLonLatSystem(chart->mechanics().getDisplayCoordSystem(),
                                            settings_->znSaveDisplayCenterLon * kDegToRadFull,
                                            settings_->znSaveDisplayCenterLat * kDegToRadFull);
        chart->setProjection(3);
        // With nothing selected at entry, the Sun becomes the selection, unlocked, so leaving
        // orbit does not restore an empty ID.
        if (!IsUnset(oldSelectedObjID_)) {
            chart->setSelectedObject(&oldSelectedObjID_);
            chart->setSelectedObjectLocked(oldSelectedObjLocked_);
        } else {
            SkyObjectID sun;
            MakeSunSkyObjectID(&sun);
            chart->setSelectedObject(&sun);
            chart->setSelectedObjectLocked(false);
        }
        // Cleared before the updates that follow, so whatever they refresh sees the orbit flag
        // already off.
        orbitMode_ = false;
        updateSelectedObject();
        timeDateChanged();
        locationChanged();
        updateHUD();
        settings_->updateUIAfterReadingSettings(false);
    }
    if (screen_) screen_->orbitModeChanged();
    requestFrame();
    centerCoordsChanged();
}

// The return flight uses the same chart view call as the outward one, with a null target where
// enterOrbitAroundSelectedObject passes an ID. Outside orbit mode the request is ignored.
void ChartViewController::exitOrbitGoHome(bool animated)
{
    CSkyChart* chart = pSkyChart();
    if (!chart || !chart->isInOrbitMode() || !chartView_) return;
    orbitFlightInProgress_ = true;
    chartView_->startPanToSelectedObject_withAnimation(nullptr, animated);
    setDisplayCoordSystem(2);
    if (screen_) screen_->orbitModeChanged();
}

void ChartViewController::goHomeToEarth()
{
    CSkyChart* chart = pSkyChart();
    if (chart && chart->isInOrbitMode()) exitOrbitGoHome(settings_->showAnimation);
}

// Both enterOrbitAroundSelectedObject and exitOrbitGoHome set the flight flag, and this is the
// matching end for either direction.
void ChartViewController::updateBottomButtonsForOrbitMode()
{
    // A flight has stopped: the orbit button takes requests again.
    orbitFlightInProgress_ = false;
    if (screen_) screen_->orbitModeChanged();
}

// The narrow form is only distance and body, as in "D from B"; the wide form adds the viewpoint's
// offset longitude and latitude, formatted for the display coordinate system.
std::string ChartViewController::orbitModeLocationString(bool wide) const
{
    CSkyChart* chart = pSkyChart();
    if (!chart) return {};
    const std::string distance = CSkyChart::formatDistance(chart->mechanics().homeOffsetDistance());
    const std::string body = Label(*chart, chart->mechanics().homeObject());
    if (!wide) return Format("%s from %s", distance.c_str(), body.c_str());
    char lon[256] = "", lat[256] = "";
    const double l = chart->mechanics().homeOffsetLon(), b = chart->mechanics().homeOffsetLat();
    // Stays empty for systems other than 3 and 4, which then show their angles without a system
    // name.
    const char* word = "";
    switch (chart->mechanics().getDisplayCoordSystem()) {
    case 4:
        word = "Galactic";
        chart->mechanics().formatGalacticLon(lon, sizeof lon, l);
        chart->mechanics().formatGalacticLat(lat, sizeof lat, b);
        break;
    case 3:
        word = "Ecliptic";
        chart->mechanics().formatEclipticLon(lon, sizeof lon, l);
        chart->mechanics().formatEclipticLat(lat, sizeof lat, b);
        break;
    default:
        chart->mechanics().formatLon(lon, sizeof lon, l);
        chart->mechanics().formatLat(lat, sizeof lat, b);
        break;
    }
    return Format("%s from %s at %s Lon %s, Lat %s", distance.c_str(), body.c_str(), word, lon, lat);
}

// Safe to call at any time: outside orbit mode, or without a chart or screen, it does nothing.
void ChartViewController::updateOrbitModePositionInfo()
{
    CSkyChart* chart = pSkyChart();
    if (!chart || !chart->isInOrbitMode() || !screen_) return;
    screen_->showOrbitPositionText(orbitModeLocationString(screen_->isWideLayout()));
}

}  // namespace app
