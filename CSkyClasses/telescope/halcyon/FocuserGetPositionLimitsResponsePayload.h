// The focuser's travel (Focuser GetPositionLimits): "Min" and "Max" positions.
#pragma once

#include <cstdint>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "BaseResponsePayload.h"

namespace Halcyon {

class FocuserGetPositionLimitsResponsePayload : public BaseResponsePayload {
public:
    bool parseText(const std::string& text) override;
    bool fromJson(const nlohmann::json& value) override;
    bool hasRequiredFields() const override;
    // The latest cached Focuser GetPositionLimits message; false, with the record unchanged, when none.
    virtual bool loadLatest();

    Member<int32_t> min;
    Member<int32_t> max;
};

}  // namespace Halcyon
