#pragma once

#include <GlimmeraApi/GlimmeraEnumModel.h>

// A Wi-Fi band. Words: TWOFOURGHZ, FIVEGHZ.
class GlimmeraWifiBand : public GlimmeraEnumModel {
protected:
    const std::vector<nlohmann::json>& jsonValues() const override;
};
