// What the chart screen's controller tells the screen laid over the chart: the read-outs to
// rewrite, the frame rate, a finished snapshot, the live-adjust mode. The controller lives in the
// application core and the screen's widgets above it, so the screen installs itself through this
// interface (ChartViewController::setScreen); every operation has an empty default.
#pragma once

#include "Frame.h"

#include <functional>
#include <string>
#include <vector>

namespace app {

class ChartScreenHooks {
public:
    virtual ~ChartScreenHooks() = default;
    // The centre, field of view or display coordinate system changed.
    virtual void updateHUD() {}
    // After the field of view changed: the read-outs, then the status bar's place.
    virtual void fovChanged() { updateHUD(); }
    virtual void updateFPS(double /*framesPerSecond*/) {}
    // The observer's place changed (the place label and the telescope's site follow).
    virtual void locationChanged() {}
    // The chart's date, time zone or daylight-saving rule changed.
    virtual void timeDateChanged() {}
    // The time-flow state changed (sign, real time, unit or multiplier): the time-flow bar's
    // segments, units button and label follow.
    virtual void timeFlowChanged() {}
    // The settings' "keep the HUD visible" switch.
    virtual void showHUDIndicator(bool /*on*/) {}
    // The picture of the frame asked for with ChartView::setNeedSnapshot.
    virtual void snapshotTaken(const pgl::Frame& /*picture*/) {}
    // A screen borrowed the chart view (true) or gave it back (false).
    virtual void doingLiveAdjustChanged(bool /*on*/) {}
    // Closes the menus laid over the chart; true when one was open (a touch on the chart that
    // closed a menu selects nothing).
    virtual bool hideMenus() { return false; }
    // The theme changed: every control over the chart takes its colours again.
    virtual void adjustColorScheme() {}

    // ---- Device pointing, orbit mode, selection and list highlights.
    // An alert with one OK button (an empty title: none), and a message that goes by itself.
    virtual void showAlert(const std::string& /*title*/, const std::string& /*message*/) {}
    virtual void showMessage(const std::string& /*title*/, const std::string& /*text*/, double /*seconds*/) {}
    // Compass, gyroscope or camera mode started or stopped.
    virtual void pointingModeChanged() {}
    // Orbit mode began or ended, or a flight started or stopped: the fly, home, zoom and list
    // buttons follow.
    virtual void orbitModeChanged() {}
    // A wide (tablet-like) layout, where the orbit position text names the coordinates.
    virtual bool isWideLayout() const { return true; }
    // The position text of orbit mode, for the place label or the centre read-out.
    virtual void showOrbitPositionText(const std::string& /*text*/) {}
    // The selection changed: its menus are rebuilt.
    virtual void selectionChanged() {}
    // The selection's label, shown for 4 s in place of the status bar.
    virtual void showSelectionLabel(const std::string& /*text*/) {}
    // The radial selection menu opened or closed, and its place (centre, points) while open.
    virtual void selectionMenuShowingChanged(bool /*showing*/) {}
    virtual void placeSelectionMenu(double /*x*/, double /*y*/) {}
    // Opens another screen by its directory key ("objectInfo", "galaxyView", "observingList" ...).
    virtual void openScreen(const std::string& /*key*/) {}
    // The highlighted list changed.
    virtual void highlightChanged() {}
    // ---- Coview, Relayo and the special-event button.
    // The circular buttons' state changed (ChartViewController::sharingButtons).
    virtual void sharingButtonsChanged() {}
    // The Coview first-use hint over the Coview button.
    virtual void showCoachMarksForCoview() {}
    // Passes a link on (copy, or mail) with its subject.
    virtual void shareLink(const std::string& /*link*/, const std::string& /*subject*/) {}
    // A question with buttons (the first is the cancel button; a destructive one is marked by a
    // leading '!'); the handler gets the index of the button chosen.
    virtual void ask(const std::string& /*title*/, const std::string& /*message*/,
                     const std::vector<std::string>& /*buttons*/, std::function<void(int)> /*chosen*/)
    {}
};

}  // namespace app
