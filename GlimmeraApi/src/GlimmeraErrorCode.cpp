#include <GlimmeraApi/GlimmeraErrorCode.h>

const std::vector<nlohmann::json>& GlimmeraErrorCode::jsonValues() const
{
    static const std::vector<nlohmann::json> values = [] {
        std::vector<nlohmann::json> codes;
        for (int n = 1; n <= 16; ++n) codes.emplace_back(-n);
        return codes;
    }();
    return values;
}
