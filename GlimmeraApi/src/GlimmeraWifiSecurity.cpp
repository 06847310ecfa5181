#include <GlimmeraApi/GlimmeraWifiSecurity.h>

const std::vector<nlohmann::json>& GlimmeraWifiSecurity::jsonValues() const
{
    static const std::vector<nlohmann::json> values = {"WPA", "WPA2"};
    return values;
}
