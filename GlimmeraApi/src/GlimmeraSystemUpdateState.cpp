#include <GlimmeraApi/GlimmeraSystemUpdateState.h>

const std::vector<nlohmann::json>& GlimmeraSystemUpdateState::jsonValues() const
{
    static const std::vector<nlohmann::json> values = {"AVAILABLE", "DOWNLOADING", "INSTALLING", "COMPLETE", "FAILED"};
    return values;
}
