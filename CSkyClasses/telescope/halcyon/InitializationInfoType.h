// Progress of an initialisation: the current step (NONE 0 to FOCUSING 3), points and percentage.
#pragma once

#include <cstdint>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "Member.h"

namespace Halcyon {

class InitializationInfoType {
public:
    virtual bool parseText(const std::string& text);
    virtual bool fromJson(const nlohmann::json& value);
    virtual bool hasRequiredFields() const;

    bool filled = false;
    Member<int32_t> currentStep{-1, false};
    Member<int32_t> numPoints;
    Member<int32_t> percentageComplete;
};

}  // namespace Halcyon
