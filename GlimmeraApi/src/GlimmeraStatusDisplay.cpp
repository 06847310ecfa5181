#include <GlimmeraApi/GlimmeraStatusDisplay.h>

const GlimmeraPropertyList& GlimmeraStatusDisplay::properties() const
{
    using M = GlimmeraStatusDisplay;
    static const GlimmeraPropertyList list = {
        glimmeraProperty("brightness", &M::brightness_, kGlimmeraOptional),
        glimmeraProperty("blackPointAdjustment", &M::blackPointAdjustment_, kGlimmeraOptional),
        glimmeraProperty("mode", &M::mode_, kGlimmeraOptional),
        glimmeraProperty("observationInfoOverlayEnabled", &M::observationInfoOverlayEnabled_, kGlimmeraOptional),
        glimmeraProperty("message", &M::message_, kGlimmeraOptional),
    };
    return list;
}
