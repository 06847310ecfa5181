#include <GlimmeraApi/GlimmeraAstrometryData.h>

const GlimmeraPropertyList& GlimmeraAstrometryData::properties() const
{
    using M = GlimmeraAstrometryData;
    static const GlimmeraPropertyList list = {
        glimmeraProperty("raDegrees", &M::raDegrees_),
        glimmeraProperty("decDegrees", &M::decDegrees_),
        glimmeraProperty("fovDegrees", &M::fovDegrees_),
        glimmeraProperty("rotationDegrees", &M::rotationDegrees_, kGlimmeraOptional),
        glimmeraProperty("exposureTime", &M::exposureTime_, kGlimmeraOptional),
    };
    return list;
}
