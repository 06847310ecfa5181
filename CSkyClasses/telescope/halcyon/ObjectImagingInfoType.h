// One object of an imaging list: its name and identifier, stack depth, times in seconds and its
// stacking status (WAITING 0 to FAILED 5).
#pragma once

#include <cstdint>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "Member.h"

namespace Halcyon {

class ObjectImagingInfoType {
public:
    virtual bool parseText(const std::string& text);
    virtual bool fromJson(const nlohmann::json& value);
    virtual bool hasRequiredFields() const;

    bool filled = false;
    Member<std::string> objectName;
    Member<std::string> uuid;
    Member<int32_t> stackDepth;
    Member<double> totalTime;
    Member<double> remainingTime;
    Member<double> exposedTime;
    Member<std::string> minimumStartTime;
    Member<int32_t> stackingStatus{-1, false};
};

}  // namespace Halcyon
