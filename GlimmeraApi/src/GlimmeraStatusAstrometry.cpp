#include <GlimmeraApi/GlimmeraStatusAstrometry.h>

const GlimmeraPropertyList& GlimmeraStatusAstrometry::properties() const
{
    using M = GlimmeraStatusAstrometry;
    static const GlimmeraPropertyList list = {
        glimmeraProperty("astrometryData", &M::astrometryData_, kGlimmeraOptional),
        glimmeraProperty("errorInfo", &M::errorInfo_, kGlimmeraOptional),
        glimmeraProperty("timestamp", &M::timestamp_),
    };
    return list;
}
