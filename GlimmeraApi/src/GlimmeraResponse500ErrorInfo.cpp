#include <GlimmeraApi/GlimmeraResponse500ErrorInfo.h>

const GlimmeraPropertyList& GlimmeraResponse500ErrorInfo::properties() const
{
    using M = GlimmeraResponse500ErrorInfo;
    static const GlimmeraPropertyList list = {
        glimmeraProperty("errorCode", &M::errorCode_),
        glimmeraProperty("errorMessage", &M::errorMessage_),
    };
    return list;
}
