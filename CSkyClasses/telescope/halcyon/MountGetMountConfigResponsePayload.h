// The mount's configuration (Mount GetMountConfig): backlash, custom rate, battery, wedge and PEC.
#pragma once

#include <cstdint>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "BaseResponsePayload.h"

namespace Halcyon {

class MountGetMountConfigResponsePayload : public BaseResponsePayload {
public:
    bool parseText(const std::string& text) override;
    bool fromJson(const nlohmann::json& value) override;
    bool hasRequiredFields() const override;
    // The latest cached Mount GetMountConfig message; false, with the record unchanged, when none.
    virtual bool loadLatest();

    Member<int32_t> altBacklash;
    Member<int32_t> azmBacklash;
    Member<double> customRate9Speed;
    Member<bool> hasBattery;
    Member<bool> isEquatorial;
    Member<bool> onWedge;
    Member<bool> isCustomRate9Enabled;
    Member<bool> isPecEnabled;
    Member<double> maxCustomRate9Speed;
    Member<std::string> name;
    Member<bool> supportsPec;
};

}  // namespace Halcyon
