#include <GlimmeraApi/GlimmeraSystemUpdateInfo.h>

const GlimmeraPropertyList& GlimmeraSystemUpdateInfo::properties() const
{
    using M = GlimmeraSystemUpdateInfo;
    static const GlimmeraPropertyList list = {
        glimmeraProperty("available", &M::available_),
        glimmeraProperty("version", &M::version_, kGlimmeraOptional),
    };
    return list;
}
