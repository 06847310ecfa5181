// What the camera strip's values do: the receiver stores the imaging mode, the ISO, the exposure
// value and unit and the snapshot mode under the strip's keys in the settings store it is handed,
// and sends the smart
// telescope the commands for them (see README.md in this folder for the command of each value):
//
//   imaging mode, ISO, exposure, unit, snapshot mode   Camera "SetCaptureParameters"
//   a focuser position                                 Focuser "MoveTo" {"Position"}
//   autofocus                                          TaskController "RunInfinityAutoFocus"
//   stretch strength or background                     ImageServer "SetStretch" {"Strength", "Background"}
//
// Commands go to the telescope lent by HalcyonMessageListeners; without one nothing is sent and
// the values are stored all the same.
#pragma once

#include "AdvancedCameraSettings.h"

#include <nlohmann/json.hpp>

#include <functional>

class CTelescope;

namespace app {

class CameraSettingsReceiver : public AdvancedCameraSettingsDelegate {
public:
    using TelescopeProvider = std::function<CTelescope*()>;
    // The telescope of HalcyonMessageListeners when none is given. The settings store outlives the
    // receiver.
    explicit CameraSettingsReceiver(fnd::UserDefaults& defaults, TelescopeProvider telescope = {});

    void automaticModeUpdated(bool automatic) override;
    void focusValueUpdated(int position) override;
    void runAutofocusButtonTapped(int position) override;
    void isoValueUpdated(int iso) override;
    void exposureValueUpdated(int64_t value) override;
    void exposureUnitUpdated(int64_t unit) override;
    void snapShotModeChanged(bool on) override;
    void stretchStrengthUpdated(double strength) override;
    void stretchBackgroundUpdated(double background) override;

    // The parameters of "SetCaptureParameters" from the settings stored in the store.
    static nlohmann::json captureParameters(const fnd::UserDefaults& defaults);
    // The result of the last command sent (0 sent, -1 no open socket, 1 no telescope).
    int lastResult() const { return lastResult_; }

private:
    void send(int commandId, const nlohmann::json& parameters);
    void sendCaptureParameters();

    fnd::UserDefaults& defaults_;
    TelescopeProvider telescope_;
    int lastResult_ = 1;
};

}  // namespace app
