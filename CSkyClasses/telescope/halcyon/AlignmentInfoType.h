// Progress of an alignment: "NumPoints" and "PercentageComplete".
#pragma once

#include <cstdint>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "Member.h"

namespace Halcyon {

class AlignmentInfoType {
public:
    virtual bool parseText(const std::string& text);
    virtual bool fromJson(const nlohmann::json& value);
    virtual bool hasRequiredFields() const;

    bool filled = false;
    Member<int32_t> numPoints;
    Member<int32_t> percentageComplete;
};

}  // namespace Halcyon
