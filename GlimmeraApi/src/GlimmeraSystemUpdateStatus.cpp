#include <GlimmeraApi/GlimmeraSystemUpdateStatus.h>

const GlimmeraPropertyList& GlimmeraSystemUpdateStatus::properties() const
{
    using M = GlimmeraSystemUpdateStatus;
    static const GlimmeraPropertyList list = {
        glimmeraProperty("state", &M::state_),
        glimmeraProperty("progress", &M::progress_, kGlimmeraOptional),
        glimmeraProperty("version", &M::version_),
        glimmeraProperty("errorCode", &M::errorCode_, kGlimmeraOptional),
        glimmeraProperty("errorMessage", &M::errorMessage_, kGlimmeraOptional),
    };
    return list;
}
