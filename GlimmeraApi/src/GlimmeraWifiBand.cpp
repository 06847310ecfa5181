#include <GlimmeraApi/GlimmeraWifiBand.h>

const std::vector<nlohmann::json>& GlimmeraWifiBand::jsonValues() const
{
    static const std::vector<nlohmann::json> values = {"TWOFOURGHZ", "FIVEGHZ"};
    return values;
}
