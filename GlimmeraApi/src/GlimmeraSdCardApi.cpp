#include <GlimmeraApi/GlimmeraSdCardApi.h>

std::string kGlimmeraSdCardApiErrorDomain = "GlimmeraSdCardApiErrorDomain";
int64_t kGlimmeraSdCardApiMissingParamErrorCode = kGlimmeraMissingParamErrorCodeInitial;

GlimmeraHttpTaskPtr GlimmeraSdCardApi::sdCardClearWithCompletionHandler(GlimmeraErrorHandler handler)
{
    Request request{"PUT", "/sdcard/clear", {}, {}};
    return send(std::move(request), std::move(handler));
}

GlimmeraHttpTaskPtr GlimmeraSdCardApi::sdCardEjectWithCompletionHandler(GlimmeraErrorHandler handler)
{
    Request request{"PUT", "/sdcard/eject", {}, {}};
    return send(std::move(request), std::move(handler));
}

GlimmeraHttpTaskPtr GlimmeraSdCardApi::sdCardFormatWithCompletionHandler(GlimmeraErrorHandler handler)
{
    Request request{"PUT", "/sdcard/format", {}, {}};
    return send(std::move(request), std::move(handler));
}
