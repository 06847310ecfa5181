#include <GlimmeraApi/GlimmeraGain.h>

const std::vector<nlohmann::json>& GlimmeraGain::jsonValues() const
{
    static const std::vector<nlohmann::json> values = {"HIGH", "LOW"};
    return values;
}
