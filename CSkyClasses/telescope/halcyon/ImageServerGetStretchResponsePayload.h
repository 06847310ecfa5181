// The display stretch of the images (ImageServer GetStretch): background and strength.
#pragma once

#include <string>

#include <nlohmann/json_fwd.hpp>

#include "BaseResponsePayload.h"

namespace Halcyon {

class ImageServerGetStretchResponsePayload : public BaseResponsePayload {
public:
    bool parseText(const std::string& text) override;
    bool fromJson(const nlohmann::json& value) override;
    bool hasRequiredFields() const override;
    // The latest cached ImageServer GetStretch message; false, with the record unchanged, when none.
    virtual bool loadLatest();

    Member<double> background;
    Member<double> strength;
};

}  // namespace Halcyon
