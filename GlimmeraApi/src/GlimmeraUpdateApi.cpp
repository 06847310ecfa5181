#include <GlimmeraApi/GlimmeraUpdateApi.h>

std::string kGlimmeraUpdateApiErrorDomain = "GlimmeraUpdateApiErrorDomain";
int64_t kGlimmeraUpdateApiMissingParamErrorCode = kGlimmeraMissingParamErrorCodeInitial;

GlimmeraHttpTaskPtr GlimmeraUpdateApi::systemUpdateInfoWithCompletionHandler(
    GlimmeraModelHandler<GlimmeraSystemUpdateInfo> handler)
{
    Request request{"GET", "/system/update/info", {}, {}};
    return send(std::move(request), "GlimmeraSystemUpdateInfo*", std::move(handler));
}

GlimmeraHttpTaskPtr GlimmeraUpdateApi::systemUpdateStartWithCompletionHandler(GlimmeraErrorHandler handler)
{
    Request request{"PUT", "/system/update/start", {}, {}};
    return send(std::move(request), std::move(handler));
}
