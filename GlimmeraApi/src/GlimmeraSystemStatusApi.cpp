#include <GlimmeraApi/GlimmeraSystemStatusApi.h>

std::string kGlimmeraSystemStatusApiErrorDomain = "GlimmeraSystemStatusApiErrorDomain";
int64_t kGlimmeraSystemStatusApiMissingParamErrorCode = kGlimmeraMissingParamErrorCodeInitial;

GlimmeraHttpTaskPtr GlimmeraSystemStatusApi::getSystemStatusWithCompletionHandler(
    GlimmeraModelHandler<GlimmeraSystemStatus> handler)
{
    Request request{"GET", "/system/status", {}, {}};
    return send(std::move(request), "GlimmeraSystemStatus*", std::move(handler));
}
