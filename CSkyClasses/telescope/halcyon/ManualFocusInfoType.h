// A manual focusing step: the focuser position and the stars measured.
#pragma once

#include <cstdint>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "Member.h"

namespace Halcyon {

class ManualFocusInfoType {
public:
    virtual bool parseText(const std::string& text);
    virtual bool fromJson(const nlohmann::json& value);
    virtual bool hasRequiredFields() const;

    bool filled = false;
    Member<int32_t> focusPosition;
    Member<int32_t> numberOfStars;
    Member<double> averageStarSize;
    Member<double> minStarSize;
};

}  // namespace Halcyon
