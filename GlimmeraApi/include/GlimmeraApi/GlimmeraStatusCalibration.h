#pragma once

#include <GlimmeraApi/GlimmeraObject.h>

// The dark-frame calibration's part of the device status.
class GlimmeraStatusCalibration : public GlimmeraObject {
    GLIMMERA_PROPERTY(bool, generatingDarkFrames, GeneratingDarkFrames) = false;
    GLIMMERA_PROPERTY(std::optional<double>, darkFrameGenerationProgress, DarkFrameGenerationProgress);

public:
    const GlimmeraPropertyList& properties() const override;
};
