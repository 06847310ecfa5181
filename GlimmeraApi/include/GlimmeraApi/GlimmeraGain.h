#pragma once

#include <GlimmeraApi/GlimmeraEnumModel.h>

// The camera gain. Words: HIGH, LOW.
class GlimmeraGain : public GlimmeraEnumModel {
protected:
    const std::vector<nlohmann::json>& jsonValues() const override;
};
