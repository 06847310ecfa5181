#pragma once

#include <GlimmeraApi/GlimmeraEnumModel.h>

// What the device is doing. Words: INITIALIZING, IMAGE_STACK_PAUSED, IMAGE_STACK_RUNNING, ASTROMETRY_SOLVING,
// CALIBRATING, DISPLAY_UI_SHOWING, DEMO_RUNNING, ASTRO_CAMERA_MODE, ADJUSTING_CAMERA_TEMP.
class GlimmeraDeviceState : public GlimmeraEnumModel {
protected:
    const std::vector<nlohmann::json>& jsonValues() const override;
};
