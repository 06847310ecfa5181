#include <GlimmeraApi/GlimmeraDemoApi.h>

std::string kGlimmeraDemoApiErrorDomain = "GlimmeraDemoApiErrorDomain";
int64_t kGlimmeraDemoApiMissingParamErrorCode = kGlimmeraMissingParamErrorCodeInitial;

GlimmeraHttpTaskPtr GlimmeraDemoApi::demoStartWithCompletionHandler(GlimmeraErrorHandler handler)
{
    Request request{"PUT", "/demo/start", {}, {}};
    return send(std::move(request), std::move(handler));
}

GlimmeraHttpTaskPtr GlimmeraDemoApi::demoStopWithCompletionHandler(GlimmeraErrorHandler handler)
{
    Request request{"PUT", "/demo/stop", {}, {}};
    return send(std::move(request), std::move(handler));
}
