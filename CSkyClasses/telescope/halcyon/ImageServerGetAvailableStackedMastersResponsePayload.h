// The stacked images the telescope holds (ImageServer GetAvailableStackedMasters), kept whole:
// image identifiers to their JSON values.
#pragma once

#include <map>
#include <string>

#include <nlohmann/json.hpp>

#include "BaseResponsePayload.h"

namespace Halcyon {

class ImageServerGetAvailableStackedMastersResponsePayload : public BaseResponsePayload {
public:
    bool parseText(const std::string& text) override;
    bool fromJson(const nlohmann::json& value) override;
    bool hasRequiredFields() const override;
    // The latest cached ImageServer GetAvailableStackedMasters message; false, with the record unchanged, when none.
    virtual bool loadLatest();

    Member<std::map<std::string, nlohmann::json>> availableStackedMasters;
};

}  // namespace Halcyon
