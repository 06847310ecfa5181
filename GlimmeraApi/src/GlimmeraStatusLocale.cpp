#include <GlimmeraApi/GlimmeraStatusLocale.h>

const GlimmeraPropertyList& GlimmeraStatusLocale::properties() const
{
    using M = GlimmeraStatusLocale;
    static const GlimmeraPropertyList list = {
        glimmeraProperty("region", &M::region_, kGlimmeraOptional),
    };
    return list;
}
