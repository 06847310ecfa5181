#include <GlimmeraApi/GlimmeraStatusApi.h>

std::string kGlimmeraStatusApiErrorDomain = "GlimmeraStatusApiErrorDomain";
int64_t kGlimmeraStatusApiMissingParamErrorCode = kGlimmeraMissingParamErrorCodeInitial;

GlimmeraHttpTaskPtr GlimmeraStatusApi::astroCameraModeStartWithCompletionHandler(GlimmeraErrorHandler handler)
{
    Request request{"PUT", "/status/astroCameraMode/start", {}, {}};
    return send(std::move(request), std::move(handler));
}

GlimmeraHttpTaskPtr GlimmeraStatusApi::astroCameraModeStopWithCompletionHandler(GlimmeraErrorHandler handler)
{
    Request request{"PUT", "/status/astroCameraMode/stop", {}, {}};
    return send(std::move(request), std::move(handler));
}

GlimmeraHttpTaskPtr GlimmeraStatusApi::getStatusWithCompletionHandler(GlimmeraModelHandler<GlimmeraStatus> handler)
{
    Request request{"GET", "/status", {}, {}};
    return send(std::move(request), "GlimmeraStatus*", std::move(handler));
}
