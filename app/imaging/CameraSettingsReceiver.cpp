/*
 * Turns each change made in the camera strip into a stored setting, a telescope command, or both.
 * Capture settings are written to the store first and then sent as one full set read back from it,
 * so the order of storing and sending matters. Focuser and stretch changes go straight to the
 * telescope and are not stored here. Every command passes through send, which leaves its outcome
 * in lastResult_.
 */
#include "CameraSettingsReceiver.h"

#include "HalcyonMessageListeners.h"

#include "HalcyonCachedValues.h"
#include "HalcyonClient.h"
#include "HalcyonVocabulary.h"
#include "UserDefaults.h"

namespace app {

namespace {

// Stands in for the stretch value that is not being changed when the cache does not supply one.
constexpr double kStretchDefaultCameraSettingsReceiver = 0.5;

int CommandId(const char* device, const char* command) { return HalcyonCommandId(device, command); }

}  // namespace

CameraSettingsReceiver::CameraSettingsReceiver(fnd::UserDefaults& defaults, TelescopeProvider telescope)
    : defaults_(defaults), telescope_(std::move(telescope))
{
    // An empty std::function throws when called, so one is always put in place.
    if (!telescope_) telescope_ = [] { return HalcyonMessageListeners::shared().telescope(); };
}

// The provider is asked anew for each command, so a telescope that appears or goes between two
// commands is noticed. The result 1 without a telescope is the same as before the first command.
void CameraSettingsReceiver::send(int commandId, const nlohmann::json& parameters)
{
    CTelescope* telescope = telescope_();
    lastResult_ = telescope ? HalcyonSendCommand(*telescope, commandId, parameters) : 1;
}

nlohmann::json CameraSettingsReceiver::captureParameters(const fnd::UserDefaults& defaults)
{
    // Each entry is a pair that starts with a string, which makes nlohmann::json build an object
    // and not an array.
    return {
        {"UseManualImaging", AdvancedCameraSettings::isManualImagingMode(defaults)},
        {"SnapShotMode", SnapShotModeOptions::snapShotModeFromUserDefaults(defaults)},
        {"ManualExposureTimeValue", ExposureSettings::manualExposureTimeValue(defaults)},
        {"ManualExposureTimeUnits", ExposureSettings::manualExposureTimeUnits(defaults)},
        {"ManualExposureTime", ExposureSettings::manualExposureTimeInSecondsFromUserDefaults(defaults)},
        {"ManualISO", ISOSettings::manualISOFromUserDefaults(defaults)},
    };
}

void CameraSettingsReceiver::sendCaptureParameters()
{
    send(CommandId("Camera", "SetCaptureParameters"), captureParameters(defaults_));
}

void CameraSettingsReceiver::automaticModeUpdated(bool automatic)
{
    if (automatic)
        AdvancedCameraSettings::enableAutomaticImagingMode(defaults_);
    else
        AdvancedCameraSettings::enableManualImagingMode(defaults_);
    // Must follow the change of mode, because the parameters are read back from the store.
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

// The store gets what HalcyonValidIsoValue returns, which may differ from the number passed in.
void CameraSettingsReceiver::isoValueUpdated(int iso)
{
    defaults_.setInteger(ISOSettings::kManualISOKey, HalcyonValidIsoValue(iso));
    sendCaptureParameters();
}

void CameraSettingsReceiver::exposureValueUpdated(int64_t value)
{
    defaults_.setInteger(ExposureSettings::valueKey(defaults_), value);
    // The unit shown with the value is stored with it, so that both keys of the mode agree.
    defaults_.setInteger(ExposureSettings::unitsKey(defaults_), ExposureSettings::manualExposureTimeUnits(defaults_));
    sendCaptureParameters();
}

void CameraSettingsReceiver::exposureUnitUpdated(int64_t unit)
{
    // The number kept with a new unit may fall outside the range in that unit: it is held within
    // it, as the exposure panel would show it.
    const int64_t value =
        ExposureSettings::clampValue_forUnits(defaults_, ExposureSettings::manualExposureTimeValue(defaults_), unit)
            .value;
    // Written only after the value above was worked out: that step needs the number as it was kept
    // before the unit changed.
    defaults_.setInteger(ExposureSettings::unitsKey(defaults_), unit);
    defaults_.setInteger(ExposureSettings::valueKey(defaults_), value);
    sendCaptureParameters();
}

void CameraSettingsReceiver::snapShotModeChanged(bool on)
{
    if (on)
        SnapShotModeOptions::enableSnapShotMode(defaults_);
    else
        SnapShotModeOptions::disableSnapShotMode(defaults_);
    sendCaptureParameters();
}

// The command carries both stretch values, so the background is taken from the cache and stays at
// 0.5 if the cache call leaves it untouched.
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
