#pragma once

#include <GlimmeraApi/GlimmeraEnumModel.h>

// The security of the device's own Wi-Fi network. Words: WPA, WPA2.
class GlimmeraWifiSecurity : public GlimmeraEnumModel {
protected:
    const std::vector<nlohmann::json>& jsonValues() const override;
};
