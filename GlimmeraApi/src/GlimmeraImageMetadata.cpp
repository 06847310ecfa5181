#include <GlimmeraApi/GlimmeraImageMetadata.h>

const GlimmeraPropertyList& GlimmeraImageMetadata::properties() const
{
    using M = GlimmeraImageMetadata;
    static const GlimmeraPropertyList list = {
        glimmeraProperty("imageId", &M::imageId_),
        glimmeraProperty("uuid", &M::uuid_),
        glimmeraProperty("path", &M::path_),
        glimmeraProperty("thumbnail", &M::thumbnail_, kGlimmeraOptional),
        glimmeraProperty("stackCount", &M::stackCount_, kGlimmeraOptional),
        glimmeraProperty("gain", &M::gain_, kGlimmeraOptional),
        glimmeraProperty("subExposureTime", &M::subExposureTime_, kGlimmeraOptional),
        glimmeraProperty("isoTimestamp", &M::isoTimestamp_, kGlimmeraOptional),
        glimmeraProperty("astrometryData", &M::astrometryData_, kGlimmeraOptional),
    };
    return list;
}
