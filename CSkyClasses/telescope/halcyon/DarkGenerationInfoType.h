// Progress of a dark-frame series. "CurrentISO" keeps only a value of the camera's ISO list
// (else 0).
#pragma once

#include <cstdint>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "Member.h"

namespace Halcyon {

class DarkGenerationInfoType {
public:
    virtual bool parseText(const std::string& text);
    virtual bool fromJson(const nlohmann::json& value);
    virtual bool hasRequiredFields() const;

    bool filled = false;
    Member<double> currentExposure;
    Member<int32_t> currentISO;
    Member<int32_t> currentBinning;
    Member<int32_t> maxDarks;
    Member<int32_t> numDarks;
    Member<int32_t> maxCaptures;
    Member<int32_t> numCaptures;
    Member<int32_t> percentageComplete;
};

}  // namespace Halcyon
