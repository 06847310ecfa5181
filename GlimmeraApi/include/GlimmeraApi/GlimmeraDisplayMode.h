#pragma once

#include <GlimmeraApi/GlimmeraEnumModel.h>

// The display's colour mode. Words: COLOR, MONOCHROME.
class GlimmeraDisplayMode : public GlimmeraEnumModel {
protected:
    const std::vector<nlohmann::json>& jsonValues() const override;
};
