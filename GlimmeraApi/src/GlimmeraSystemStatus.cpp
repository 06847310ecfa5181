#include <GlimmeraApi/GlimmeraSystemStatus.h>

const GlimmeraPropertyList& GlimmeraSystemStatus::properties() const
{
    using M = GlimmeraSystemStatus;
    static const GlimmeraPropertyList list = {
        glimmeraProperty("wifi", &M::wifi_),
        glimmeraProperty("system", &M::system_),
    };
    return list;
}
