// One small sender per command the application sends to the smart telescope. Each returns 0 when
// given no telescope, otherwise the result of HalcyonSendCommand (HalcyonClient.h); the replies
// arrive later in the status cache. Optional parameters are written only when given.
#pragma once

#include <optional>
#include <string>

class CTelescope;

int HalcyonRequestCameraInfo(CTelescope* telescope);
int HalcyonRequestCaptureParameters(CTelescope* telescope);
int HalcyonRequestDewHeaterStatus(CTelescope* telescope);
int HalcyonRequestEnvironmentSensors(CTelescope* telescope);
int HalcyonRequestSerialNumber(CTelescope* telescope);
int HalcyonRequestFactoryStatus(CTelescope* telescope);
int HalcyonRequestFocuserSettings(CTelescope* telescope);
int HalcyonRequestFocuserLimits(CTelescope* telescope);
int HalcyonRequestLedRingBrightness(CTelescope* telescope);
int HalcyonRequestLiveStreamManual(CTelescope* telescope);
int HalcyonRequestMountConfig(CTelescope* telescope);
int HalcyonRequestMountStatus(CTelescope* telescope);
// Mount Slew with "AltRate" and "AzmRate" (integers).
int HalcyonSlew(CTelescope* telescope, std::optional<int> altRate, std::optional<int> azmRate);
int HalcyonRequestForceDirectConnect(CTelescope* telescope);
int HalcyonRequestInternetConnection(CTelescope* telescope);
// Network SetRegulatoryDomain with the two-letter "CountryCode" and "Force".
int HalcyonSetRegulatoryDomain(CTelescope* telescope, const std::string& countryCode, std::optional<bool> force);
int HalcyonRequestModel(CTelescope* telescope);
int HalcyonRequestUpdateChannel(CTelescope* telescope);
int HalcyonRequestVersion(CTelescope* telescope);
// System HasUpdateAvailable, "ForceCheck" asking the telescope to look again (it installs nothing).
int HalcyonRequestUpdateAvailable(CTelescope* telescope, std::optional<bool> forceCheck);
int HalcyonRequestTaskStatus(CTelescope* telescope);
int HalcyonHaltTasks(CTelescope* telescope);
