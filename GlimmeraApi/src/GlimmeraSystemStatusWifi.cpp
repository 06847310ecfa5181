#include <GlimmeraApi/GlimmeraSystemStatusWifi.h>

const GlimmeraPropertyList& GlimmeraSystemStatusWifi::properties() const
{
    using M = GlimmeraSystemStatusWifi;
    static const GlimmeraPropertyList list = {
        glimmeraProperty("band", &M::band_, kGlimmeraOptional),
        glimmeraProperty("security", &M::security_, kGlimmeraOptional),
        glimmeraProperty("connectedIpAddress", &M::connectedIpAddress_),
        glimmeraProperty("connectedSsid", &M::connectedSsid_),
        glimmeraProperty("directMode", &M::directMode_),
        glimmeraProperty("directSsid", &M::directSsid_, kGlimmeraOptional),
        glimmeraProperty("signalStrength", &M::signalStrength_, kGlimmeraOptional),
    };
    return list;
}
