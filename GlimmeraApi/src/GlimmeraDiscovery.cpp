#include <GlimmeraApi/GlimmeraDiscovery.h>

const GlimmeraPropertyList& GlimmeraDiscovery::properties() const
{
    using M = GlimmeraDiscovery;
    static const GlimmeraPropertyList list = {
        glimmeraProperty("modelNamePrefix", &M::modelNamePrefix_),
        glimmeraProperty("adHocSSIDPrefix", &M::adHocSSIDPrefix_),
        glimmeraProperty("adHocIPAddress", &M::adHocIPAddress_),
        glimmeraProperty("mdnsPrefix", &M::mdnsPrefix_),
    };
    return list;
}
