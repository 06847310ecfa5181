#include <GlimmeraApi/GlimmeraResponse500SystemErrorInfo.h>

const GlimmeraPropertyList& GlimmeraResponse500SystemErrorInfo::properties() const
{
    using M = GlimmeraResponse500SystemErrorInfo;
    static const GlimmeraPropertyList list = {
        glimmeraProperty("errorCode", &M::errorCode_),
        glimmeraProperty("errorMessage", &M::errorMessage_),
    };
    return list;
}
