// The mount's state (Mount GetStatus). "Ra" and "Dec" are J2000 radians; the other members stay in
// the telescope's own units.
#pragma once

#include <cstdint>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "BaseResponsePayload.h"

namespace Halcyon {

class MountGetStatusResponseNotificationPayload : public BaseResponsePayload {
public:
    bool parseText(const std::string& text) override;
    bool fromJson(const nlohmann::json& value) override;
    bool hasRequiredFields() const override;
    // The latest cached Mount GetStatus message; false, with the record unchanged, when none.
    virtual bool loadLatest();

    Member<double> alt;
    Member<double> azm;
    Member<double> altitudeError;
    Member<double> azimuthError;
    Member<int32_t> batteryLevel{-1, false};
    Member<double> batteryCurrent;
    Member<double> batteryVoltage;
    Member<int32_t> chargerStatus{-1, false};
    Member<std::string> date;
    Member<double> dec;
    Member<double> enc0;
    Member<double> enc1;
    Member<bool> isAligned;
    Member<bool> isGotoOver;
    Member<bool> isTracking;
    Member<double> latitude;
    Member<double> longitude;
    Member<int32_t> numRefs;
    Member<double> ra;
    Member<std::string> time;
    Member<std::string> timeZone;
};

}  // namespace Halcyon
