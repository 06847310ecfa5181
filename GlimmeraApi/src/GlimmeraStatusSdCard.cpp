#include <GlimmeraApi/GlimmeraStatusSdCard.h>

const GlimmeraPropertyList& GlimmeraStatusSdCard::properties() const
{
    using M = GlimmeraStatusSdCard;
    static const GlimmeraPropertyList list = {
        glimmeraProperty("available", &M::available_, kGlimmeraOptional),
        glimmeraProperty("totalSpace", &M::totalSpace_, kGlimmeraOptional),
        glimmeraProperty("freeSpace", &M::freeSpace_, kGlimmeraOptional),
    };
    return list;
}
