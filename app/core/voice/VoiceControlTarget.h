// What the voice control needs of the screens it drives: pressing the chart screen's and the
// telescope panel's buttons by name (as a touch would), the panels' state, the front screen's
// done action, the results list of an ambiguous name, the record button, messages and sounds.
// The chart screen implements it (the program joins the telescope panel); the chart itself is
// reached through ChartViewController.
#pragma once

#include "SkyObjectID.h"

#include <functional>
#include <string>

namespace app {

class VoiceControlTarget {
public:
    virtual ~VoiceControlTarget() = default;
    // Presses the named button ("searchButton", "timeButton", the panel's "connectButton" ...)
    // with a touch-up-inside; false when there is no such button now.
    virtual bool pressButton(const std::string& name) = 0;
    // Whether the time-flow bar and the telescope panel are shown.
    virtual bool timeFlowViewShown() const { return false; }
    virtual bool scopePanelShown() const { return false; }
    // Whether the panel's GoTo button is enabled (a telescope that can go to is connected).
    virtual bool goToButtonEnabled() const { return false; }
    // The telescope link is open, and a GoTo runs.
    virtual bool telescopeOpen() const { return false; }
    virtual bool telescopeSlewing() const { return false; }
    // The selected telescope preset's motion rate (1 to 4).
    virtual void setScopeMotionRate(int /*rate*/) {}
    // Whether the chart screen is the front screen; otherwise performDoneOnFrontScreen closes
    // the front one (its done action, as its Done button would).
    virtual bool chartScreenInFront() const { return true; }
    virtual void performDoneOnFrontScreen() {}
    // Shows the objects found for a spoken name (the shared list, not copied); a pick puts the
    // object first in ids and calls picked (1 s later).
    virtual void showSearchResults(SkyObjectID* /*ids*/, int /*count*/, std::function<void()> /*picked*/) {}
    // The record button shows whether voice control is listening.
    virtual void updateRecordButton() {}
    virtual void showAlert(const std::string& /*title*/, const std::string& /*message*/) {}
    virtual void showMessage(const std::string& /*text*/, double /*seconds*/) {}
    virtual void playInterfaceSound(const std::string& /*name*/, float /*volume*/) {}
};

}  // namespace app
