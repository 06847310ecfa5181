#include "CameraSettingsReceiver.h"

#include "HalcyonMessageListeners.h"

#include "HalcyonCachedValues.h"
#include "HalcyonClient.h"
#include "HalcyonVocabulary.h"
#include "UserDefaults.h"

namespace app {

namespace {

constexpr double kStretchDefaultCameraSettingsReceiver = 0.5;

int CommandId(const char* device, const char* command) { return HalcyonCommandId(device, command); }

}  // namespace

CameraSettingsReceiver::CameraSettingsReceiver(TelescopeProvider telescope) : telescope_(std::move(telescope))
{
    if (!telescope_) telescope_ = [] { return HalcyonMessageListeners::shared().telescope(); };
}

void CameraSettingsReceiver::send(int commandId, const nlohmann::json& parameters)
{
    CTelescope* telescope = telescope_();
    lastResult_ = telescope ? HalcyonSendCommand(*telescope, commandId, parameters) : 1;
}

nlohmann::json CameraSettingsReceiver::captureParameters()
{
    return {
        {"UseManualImaging", AdvancedCameraSettings::isManualImagingMode()},
        {"SnapShotMode", SnapShotModeOptions::snapShotModeFromUserDefaults()},
        {"ManualExposureTimeValue", ExposureSettings::manualExposureTimeValue()},
        {"ManualExposureTimeUnits", ExposureSettings::manualExposureTimeUnits()},
        {"ManualExposureTime", ExposureSettings::manualExposureTimeInSecondsFromUserDefaults()},
        {"ManualISO", ISOSettings::manualISOFromUserDefaults()},
    };
}

void CameraSettingsReceiver::sendCaptureParameters()
{
    send(CommandId("Camera", "SetCaptureParameters"), captureParameters());
}

void CameraSettingsReceiver::automaticModeUpdated(bool automatic)
{
    if (automatic)
        AdvancedCameraSettings::enableAutomaticImagingMode();
    else
        AdvancedCameraSettings::enableManualImagingMode();
    sendCaptureParameters();
}

void CameraSettingsReceiver::focusValueUpdated(int position)
{
    send(CommandId("Focuser", "MoveTo"), {{"Position", position}});
}

void CameraSettingsReceiver::runAutofocusButtonTapped(int)
{
    send(CommandId("TaskController", "RunInfinityAutoFocus"), nullptr);
}

void CameraSettingsReceiver::isoValueUpdated(int iso)
{
    fnd::UserDefaults::standard().setInteger(ISOSettings::kManualISOKey, HalcyonValidIsoValue(iso));
    sendCaptureParameters();
}

void CameraSettingsReceiver::exposureValueUpdated(int64_t value)
{
    fnd::UserDefaults::standard().setInteger(ExposureSettings::valueKey(), value);
    // The unit shown with the value is stored with it, so that both keys of the mode agree.
    fnd::UserDefaults::standard().setInteger(ExposureSettings::unitsKey(), ExposureSettings::manualExposureTimeUnits());
    sendCaptureParameters();
}

void CameraSettingsReceiver::exposureUnitUpdated(int64_t unit)
{
    // The number kept with a new unit may fall outside the range in that unit: it is held within
    // it, as the exposure panel would show it.
    const int64_t value =
        ExposureSettings::clampValue_forUnits(ExposureSettings::manualExposureTimeValue(), unit).value;
    fnd::UserDefaults::standard().setInteger(ExposureSettings::unitsKey(), unit);
    fnd::UserDefaults::standard().setInteger(ExposureSettings::valueKey(), value);
    sendCaptureParameters();
}

void CameraSettingsReceiver::snapShotModeChanged(bool on)
{
    if (on)
        SnapShotModeOptions::enableSnapShotMode();
    else
        SnapShotModeOptions::disableSnapShotMode();
    sendCaptureParameters();
}

void CameraSettingsReceiver::stretchStrengthUpdated(double strength)
{
    double background = kStretchDefaultCameraSettingsReceiver;
    HalcyonCachedStretchBackground(&background);
    send(CommandId("ImageServer", "SetStretch"), {{"Strength", strength}, {"Background", background}});
}

void CameraSettingsReceiver::stretchBackgroundUpdated(double background)
{
    double strength = kStretchDefaultCameraSettingsReceiver;
    HalcyonCachedStretchStrength(&strength);
    send(CommandId("ImageServer", "SetStretch"), {{"Strength", strength}, {"Background", background}});
}

}  // namespace app
