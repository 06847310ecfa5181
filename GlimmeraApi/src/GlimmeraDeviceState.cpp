#include <GlimmeraApi/GlimmeraDeviceState.h>

const std::vector<nlohmann::json>& GlimmeraDeviceState::jsonValues() const
{
    static const std::vector<nlohmann::json> values = {
        "INITIALIZING",       "IMAGE_STACK_PAUSED", "IMAGE_STACK_RUNNING", "ASTROMETRY_SOLVING",   "CALIBRATING",
        "DISPLAY_UI_SHOWING", "DEMO_RUNNING",       "ASTRO_CAMERA_MODE",   "ADJUSTING_CAMERA_TEMP"};
    return values;
}
