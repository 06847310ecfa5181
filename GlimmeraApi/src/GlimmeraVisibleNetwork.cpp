#include <GlimmeraApi/GlimmeraVisibleNetwork.h>

const GlimmeraPropertyList& GlimmeraVisibleNetwork::properties() const
{
    using M = GlimmeraVisibleNetwork;
    static const GlimmeraPropertyList list = {
        glimmeraProperty("band", &M::band_),
        glimmeraProperty("signal", &M::signal_),
        glimmeraProperty("sSID", &M::sSID_, kGlimmeraRequired, "SSID"),
        glimmeraProperty("secure", &M::secure_),
    };
    return list;
}
