// Progress of an imaging list. "ObjectInfoList" keeps every object element of its array in order;
// an element of another type is skipped and marks the list as not present.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "Member.h"
#include "ObjectImagingInfoType.h"

namespace Halcyon {

class ImagingInfoType {
public:
    virtual bool parseText(const std::string& text);
    virtual bool fromJson(const nlohmann::json& value);
    virtual bool hasRequiredFields() const;

    bool filled = false;
    Member<int32_t> listStatus{-1, false};
    Member<int32_t> totalObjects;
    Member<std::string> listUuid;
    Member<std::string> imageUuid;
    Member<int32_t> numObjectsRemaining;
    Member<std::vector<ObjectImagingInfoType>> objectInfoList;
};

}  // namespace Halcyon
