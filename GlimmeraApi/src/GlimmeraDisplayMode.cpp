#include <GlimmeraApi/GlimmeraDisplayMode.h>

const std::vector<nlohmann::json>& GlimmeraDisplayMode::jsonValues() const
{
    static const std::vector<nlohmann::json> values = {"COLOR", "MONOCHROME"};
    return values;
}
