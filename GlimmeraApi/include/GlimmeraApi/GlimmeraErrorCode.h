#pragma once

#include <GlimmeraApi/GlimmeraEnumModel.h>

// An error code of the device: the JSON integers -1 to -16, stored as 0 to 15 (the code -n as
// n - 1); any other number is the unknown index 16, whose JSON form is the number 11184809.
class GlimmeraErrorCode : public GlimmeraEnumModel {
protected:
    const std::vector<nlohmann::json>& jsonValues() const override;
    nlohmann::json unknownJSONValue() const override { return 11184809; }
};
