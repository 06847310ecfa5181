#include <GlimmeraApi/GlimmeraStatus.h>

const GlimmeraPropertyList& GlimmeraStatus::properties() const
{
    using M = GlimmeraStatus;
    static const GlimmeraPropertyList list = {
        glimmeraProperty("astrometry", &M::astrometry_, kGlimmeraOptional),
        glimmeraProperty("calibration", &M::calibration_, kGlimmeraOptional),
        glimmeraProperty("camera", &M::camera_),
        glimmeraProperty("display", &M::display_),
        glimmeraProperty("locale", &M::locale_, kGlimmeraOptional),
        glimmeraProperty("sdCard", &M::sdCard_, kGlimmeraOptional),
        glimmeraProperty("state", &M::state_),
    };
    return list;
}
