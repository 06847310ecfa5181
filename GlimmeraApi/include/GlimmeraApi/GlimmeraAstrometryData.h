#pragma once

#include <GlimmeraApi/GlimmeraObject.h>

// A plate solution: where the image points, its field and rotation, in degrees.
class GlimmeraAstrometryData : public GlimmeraObject {
    GLIMMERA_PROPERTY(std::optional<double>, raDegrees, RaDegrees);
    GLIMMERA_PROPERTY(std::optional<double>, decDegrees, DecDegrees);
    GLIMMERA_PROPERTY(std::optional<double>, fovDegrees, FovDegrees);
    GLIMMERA_PROPERTY(std::optional<double>, rotationDegrees, RotationDegrees);
    GLIMMERA_PROPERTY(std::optional<double>, exposureTime, ExposureTime);

public:
    const GlimmeraPropertyList& properties() const override;
};
