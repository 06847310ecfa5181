// The step of a centring: "CenteringStatus" (SLEWING 0, ALIGNING 1, FOCUSING 2).
#pragma once

#include <cstdint>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "Member.h"

namespace Halcyon {

class CenteringInfoType {
public:
    virtual bool parseText(const std::string& text);
    virtual bool fromJson(const nlohmann::json& value);
    virtual bool hasRequiredFields() const;

    bool filled = false;
    Member<int32_t> centeringStatus{-1, false};
};

}  // namespace Halcyon
