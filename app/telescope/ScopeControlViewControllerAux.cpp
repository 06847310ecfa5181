// What the telescope session's Wi-Fi AUX step after a poll asks of the control panel: its
// alignment state, the mount's alignment file, the activity indicator, stopping the chart's
// compass or gyroscope mode, and starting the camera alignment again after a calibration.
#include "ScopeControlViewController.h"

#include <RunLoop.h>

namespace app {

TelescopeSession::AuxPanelHooks ScopeControlViewController::auxPanelHooks()
{
    TelescopeSession::AuxPanelHooks h;
    h.alignState = [this] { return dravAlignState; };
    h.saveAlignmentFile = [this] { saveCorvantaAuxAlignmentFile(); };
    h.showActivity = [this](bool on) {
        if (hooks_.showActivity) hooks_.showActivity(on, false);
    };
    h.stopCompassOrGyro = [this] {
        if (hooks_.stopCompassOrGyro) hooks_.stopCompassOrGyro();
    };
    h.restartAlignment = [this] {
        connectionChangedB();
        updateAlignStatus();
        resetCancelLabel();
        setQvNeedNewAlignment(true);
        fnd::RunLoop::main().performAfter(0.75, this, "showAlignPanel", [this] {
            if (hooks_.showQVAlignPanel) hooks_.showQVAlignPanel(true);
        });
        showSlewButtons();
    };
    return h;
}

}  // namespace app
