#include <GlimmeraApi/GlimmeraStatusCalibration.h>

const GlimmeraPropertyList& GlimmeraStatusCalibration::properties() const
{
    using M = GlimmeraStatusCalibration;
    static const GlimmeraPropertyList list = {
        glimmeraProperty("generatingDarkFrames", &M::generatingDarkFrames_),
        glimmeraProperty("darkFrameGenerationProgress", &M::darkFrameGenerationProgress_),
    };
    return list;
}
