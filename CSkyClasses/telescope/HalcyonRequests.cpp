/*
 * Pairs each request with its command id and passes it through one helper to HalcyonSendCommand.
 * Plain queries send no parameters; the slew, regulatory-domain and update senders build a JSON
 * object first.
 */
#include "HalcyonRequests.h"

#include <nlohmann/json.hpp>

#include "HalcyonClient.h"
#include "HalcyonVocabulary.h"

namespace {

// The null check here serves all the public senders. The null default marks a command without
// parameters, which differs from the empty object that HalcyonSlew passes when given no rates.
int Send(CTelescope* t, int commandId, const nlohmann::json& parameters = nullptr)
{
    return t ? HalcyonSendCommand(*t, commandId, parameters) : 0;
}

}  // namespace

int HalcyonRequestCameraInfo(CTelescope* t) { return Send(t, HalcyonCameraGetCameraInfo); }
int HalcyonRequestCaptureParameters(CTelescope* t) { return Send(t, HalcyonCameraGetCaptureParameters); }
int HalcyonRequestDewHeaterStatus(CTelescope* t) { return Send(t, HalcyonDewHeaterGetStatus); }
int HalcyonRequestEnvironmentSensors(CTelescope* t) { return Send(t, HalcyonEnvironmentGetSensors); }
int HalcyonRequestSerialNumber(CTelescope* t) { return Send(t, HalcyonFactoryGetSerialNumber); }
int HalcyonRequestFactoryStatus(CTelescope* t) { return Send(t, HalcyonFactoryGetStatus); }
int HalcyonRequestFocuserSettings(CTelescope* t) { return Send(t, HalcyonFocuserGetFocuserAdvancedSettings); }
int HalcyonRequestFocuserLimits(CTelescope* t) { return Send(t, HalcyonFocuserGetPositionLimits); }
int HalcyonRequestLedRingBrightness(CTelescope* t) { return Send(t, HalcyonLedRingGetBrightnessLevel); }
int HalcyonRequestLiveStreamManual(CTelescope* t) { return Send(t, HalcyonLiveStreamGetEnableManual); }
int HalcyonRequestMountConfig(CTelescope* t) { return Send(t, HalcyonMountGetMountConfig); }
int HalcyonRequestMountStatus(CTelescope* t) { return Send(t, HalcyonMountGetStatus); }
int HalcyonRequestForceDirectConnect(CTelescope* t) { return Send(t, HalcyonNetworkGetForceDirectConnect); }
int HalcyonRequestInternetConnection(CTelescope* t) { return Send(t, HalcyonNetworkHasInternetConnection); }
int HalcyonRequestModel(CTelescope* t) { return Send(t, HalcyonSystemGetModel); }
int HalcyonRequestUpdateChannel(CTelescope* t) { return Send(t, HalcyonSystemGetUpdateChannel); }
int HalcyonRequestVersion(CTelescope* t) { return Send(t, HalcyonSystemGetVersion); }
int HalcyonRequestTaskStatus(CTelescope* t) { return Send(t, HalcyonTaskControllerGetStatus); }
// Asks for an action where the senders above ask for data; HalcyonMove uses it to end a centring.
int HalcyonHaltTasks(CTelescope* t) { return Send(t, HalcyonTaskControllerHaltTasks); }

int HalcyonSlew(CTelescope* t, std::optional<int> altRate, std::optional<int> azmRate)
{
    // Made an object at once, because a default JSON value is null and would stay so if neither
    // rate were given.
    nlohmann::json parameters = nlohmann::json::object();
    // Tests presence, not value: rates 0 and 0 are sent as "AltRate": 0 and "AzmRate": 0, which a
    // stop depends on.
    if (altRate) parameters["AltRate"] = *altRate;
    if (azmRate) parameters["AzmRate"] = *azmRate;
    return Send(t, HalcyonMountSlew, parameters);
}

int HalcyonSetRegulatoryDomain(CTelescope* t, const std::string& countryCode, std::optional<bool> force)
{
    // The double braces make an object with one member; single braces would make an array of two
    // strings.
    nlohmann::json parameters = {{"CountryCode", countryCode}};
    // A given false is written as false, which is not the same message as leaving the member out.
    if (force) parameters["Force"] = *force;
    return Send(t, HalcyonNetworkSetRegulatoryDomain, parameters);
}

int HalcyonRequestUpdateAvailable(CTelescope* t, std::optional<bool> forceCheck)
{
    nlohmann::json parameters = nlohmann::json::object();
    if (forceCheck) parameters["ForceCheck"] = *forceCheck;
    return Send(t, HalcyonSystemHasUpdateAvailable, parameters);
}
